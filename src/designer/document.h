#pragma once

// The layout being designed: the plain report model, the controls chosen, and every change made
// to it as a command on an undo stack, so that each one can be undone and redone. The windows
// show it and ask it for changes; nothing here needs a widget.
//
// Every change keeps the layout within the ranges the layout reader accepts, so that what the
// designer saves always reads back: positions and sizes are held to the coordinates a layout can
// hold, a band never holds more controls than a layout may, and page and label settings that
// the reader would refuse are refused here, with its reason.

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <compare>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "report/layout.h"

namespace rotu::designer {

// A control by its band and its place in the band's list (the painting order: later ones lie
// on top).
struct ControlRef {
  report::BandType band = report::BandType::rbDetail;
  int index = 0;
  friend auto operator<=>(const ControlRef&, const ControlRef&) = default;
};

// A control's rectangle in design pixels, relative to its band.
struct Geometry {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

enum class AlignEdge { kLeft, kRight, kTop, kBottom, kCenterHorizontally, kCenterVertically };
enum class SizeMatch { kWidth, kHeight, kBoth };

// The settings of the layout as a whole.
struct ReportHead {
  std::string title;
  std::string data_set;
  bool print_if_empty = false;
  report::PageSetup page;
  report::LabelSettings labels;
  friend bool operator==(const ReportHead&, const ReportHead&) = default;
};

// The private clipboard format of controls copied in a designer (a layout's text holding them),
// so that they paste into any designer window, of this program or another running copy.
inline constexpr const char* kControlsMimeType = "application/x-rotulan-controls";

// The bands in the order a page shows them.
const std::vector<report::BandType>& BandOrder();
// "Detalle", "Encabezado de página", ...
const char* BandCaption(report::BandType type);

// A grid position: `value` moved to the grid line nearest to it, or with `direction` (-1, +1) to
// the next grid line below or above it (a value on a line moves a whole step).
double Snap(double value, double step);
double SnapStep(double value, double step, int direction);

class DesignDocument : public QObject {
  Q_OBJECT

 public:
  explicit DesignDocument(QObject* parent = nullptr);
  ~DesignDocument() override;

  const report::Layout& layout() const { return layout_; }
  // A new layout to design: nothing chosen, no undo history, nothing unsaved.
  void Reset(report::Layout layout);

  QUndoStack* undo_stack() { return &undo_; }
  // Changes not saved yet: the undo stack is away from where it was saved.
  bool modified() const { return !undo_.isClean(); }
  void MarkSaved() { undo_.setClean(); }

  // --- Bands and controls --------------------------------------------------------------------
  const report::Band* band(report::BandType type) const { return layout_.FindBand(type); }
  const report::Control& control(ControlRef ref) const;
  Geometry geometry(ControlRef ref) const;
  bool Exists(ControlRef ref) const;
  std::vector<ControlRef> AllControls() const;
  // The band new controls go to: the band last worked in, or the detail band.
  report::BandType current_band() const;
  void SetCurrentBand(report::BandType type);

  // --- Selection -----------------------------------------------------------------------------
  // The controls chosen, in the order they were chosen: the first is the one that alignment and
  // size follow.
  const std::vector<ControlRef>& selection() const { return selection_; }
  bool IsSelected(ControlRef ref) const { return selected_.count(ref) > 0; }
  void Select(std::vector<ControlRef> refs);
  // Adds a control to the selection, or takes it out when it is in it.
  void ToggleSelected(ControlRef ref);
  void SelectAll();
  // A band chosen for its own properties (its height), with no control chosen.
  std::optional<report::BandType> selected_band() const { return selected_band_; }
  void SelectBand(report::BandType type);

  // --- Changes, each one step of the undo stack ------------------------------------------------
  // Inserts controls into a band and selects them; they get names of their own. False with a
  // reason when the band would hold more controls than a layout may, or there is no such band.
  bool Insert(report::BandType band, std::vector<report::Control> controls, const QString& text,
              std::string* error);
  void DeleteSelection();
  // New rectangles for controls, held within the coordinates a layout can hold.
  void SetGeometries(const std::vector<std::pair<ControlRef, Geometry>>& changes,
                     const QString& text);
  void MoveSelection(double dx, double dy);
  void ResizeSelection(double dwidth, double dheight);
  // New properties for controls (their class stays). Values are held within the reader's
  // ranges.
  void ChangeControls(const std::vector<std::pair<ControlRef, report::Control>>& changes,
                      const QString& text);
  // Aligns the selection with its first control; sizes it like its first control.
  void Align(AlignEdge edge);
  void MatchSize(SizeMatch match);
  void BringToFront();
  void SendToBack();
  // Bands. Adding a band that is there, or removing one that is not, does nothing.
  void AddBand(report::BandType type);
  void RemoveBand(report::BandType type);
  void SetBandHeight(report::BandType type, double height);
  // The layout's own settings. False with the reader's reason when it would refuse them.
  bool SetHead(const ReportHead& head, const QString& text, std::string* error);
  ReportHead head() const;
  // A label sheet or page change that also sets the detail band's height, in one step.
  bool SetHeadAndDetailHeight(const ReportHead& head, double detail_height, const QString& text,
                              std::string* error);

  // --- Clipboard -----------------------------------------------------------------------------
  // The selected controls as the clipboard holds them.
  std::string CopyText() const;
  // Pastes controls copied into the current band and selects them; false with a reason when
  // the text holds none or the band cannot take them.
  bool Paste(const std::string& text, std::string* error);

  // Called by the commands.
  report::Band* MutableBand(report::BandType type);
  report::Control& MutableControl(ControlRef ref);
  void SetSelectionSilently(std::vector<ControlRef> refs);
  void EmitChanged() { Q_EMIT Changed(); }
  report::Layout& mutable_layout() { return layout_; }

 Q_SIGNALS:
  // The layout changed: repaint.
  void Changed();
  void SelectionChanged();

 private:
  // `keep`: the selection the change leaves (the changed controls when empty).
  void SetGeometries(const std::vector<std::pair<ControlRef, Geometry>>& changes,
                     const QString& text, std::vector<ControlRef> keep);
  std::string UniqueName(report::ControlClass cls, std::set<std::string>* taken) const;
  std::set<std::string> Names() const;

  report::Layout layout_;
  QUndoStack undo_;
  std::vector<ControlRef> selection_;
  std::set<ControlRef> selected_;
  std::optional<report::BandType> selected_band_;
  std::optional<report::BandType> current_band_;
};

// A control held within the reader's ranges.
void ClampControl(report::Control* control);
// Whether the layout reader takes `layout` as it would be saved; false with its reason.
bool ReadsBack(const report::Layout& layout, std::string* error);

}  // namespace rotu::designer
