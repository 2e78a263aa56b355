/*
 * Holds the layout being designed, with its selection, current band and undo stack, and makes each
 * edit of the layout through an undo command. Each editing method checks and clamps its input,
 * builds a command holding the state before and after, and pushes it. QUndoStack runs the
 * command's redo as it is pushed, and redo writes the layout, sets the selection through
 * SetSelectionSilently and emits Changed. A control is addressed by a ControlRef, a band type and
 * an index into that band's controls, so commands that insert, delete or reorder controls must
 * shift or remap indices in a fixed order. Reset drops the history and marks the stack clean.
 */
#include "designer/document.h"

#include <QUndoCommand>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "report/barcode_form.h"
#include "report/layout_file.h"

namespace rotu::designer {

using report::Band;
using report::BandType;
using report::Control;
using report::ControlClass;

namespace {

// A non-finite value gives 0 when the range holds zero, otherwise the low end. A NaN left in
// (-kMaxCoordinate, kMaxCoordinate) becomes 0, and a NaN width in (0, kMaxCoordinate) becomes 0
// through `low`.
double Clamp(double value, double low, double high) {
  if (!std::isfinite(value)) return low < 0 && high > 0 ? 0 : low;
  return std::min(std::max(value, low), high);
}

Geometry GeometryOf(const Control& c) {
  return {c.left, c.top, c.width, c.height};
}

// Every geometry that reaches a control passes through here, so positions stay within plus or
// minus kMaxCoordinate and sizes within 0 to kMaxCoordinate.
void SetGeometry(Control& c, const Geometry& g) {
  c.left = Clamp(g.left, -report::kMaxCoordinate, report::kMaxCoordinate);
  c.top = Clamp(g.top, -report::kMaxCoordinate, report::kMaxCoordinate);
  c.width = Clamp(g.width, 0, report::kMaxCoordinate);
  c.height = Clamp(g.height, 0, report::kMaxCoordinate);
  // A barcode that sizes itself prints with its own width whatever the layout says: the layout
  // holds that width, so that the canvas, the handles and the alignment see what prints.
  if (const std::optional<double> width = report::BarcodeAutoWidth(c)) {
    c.width = Clamp(*width, 0, report::kMaxCoordinate);
  }
}

// --- Commands ---------------------------------------------------------------------------------

class DocumentCommand : public QUndoCommand {
 public:
  DocumentCommand(DesignDocument& doc, const QString& text, QUndoCommand* parent = nullptr)
      : QUndoCommand(parent), doc_(doc) {
    setText(text);
  }

 protected:
  // Ends every command's redo and undo. It sets the selection with no undo step of its own, which
  // drops refs that no longer exist, then tells the views the layout changed.
  void Done(std::vector<ControlRef> selection) {
    doc_.SetSelectionSilently(std::move(selection));
    doc_.EmitChanged();
  }
  DesignDocument& doc_;
};

// Moves or resizes controls. It holds only the four numbers of each control, so undo does not
// touch the controls' other properties.
class GeometryCommand : public DocumentCommand {
 public:
  struct Change {
    ControlRef ref;
    Geometry before;
    Geometry after;
  };
  GeometryCommand(DesignDocument& doc, std::vector<Change> changes, std::vector<ControlRef> keep,
                  const QString& text)
      : DocumentCommand(doc, text), changes_(std::move(changes)), keep_(std::move(keep)) {}
  void redo() override { Apply(true); }
  void undo() override { Apply(false); }

 private:
  void Apply(bool after) {
    std::vector<ControlRef> refs;
    refs.reserve(changes_.size());
    for (const Change& change : changes_) {
      SetGeometry(doc_.MutableControl(change.ref), after ? change.after : change.before);
      refs.push_back(change.ref);
    }
    // With `keep` empty the changed controls become the selection. Move and resize pass the whole
    // selection, so controls the clamp left unchanged stay selected too.
    Done(keep_.empty() ? std::move(refs) : keep_);
  }
  std::vector<Change> changes_;
  // The selection the change leaves (the changed controls when empty).
  std::vector<ControlRef> keep_;
};

// Replaces whole controls with their stored copies, for property edits that can change anything
// but the position in the band.
class ControlsCommand : public DocumentCommand {
 public:
  struct Change {
    ControlRef ref;
    Control before;
    Control after;
  };
  ControlsCommand(DesignDocument& doc, std::vector<Change> changes, const QString& text)
      : DocumentCommand(doc, text), changes_(std::move(changes)) {}
  void redo() override { Apply(true); }
  void undo() override { Apply(false); }

 private:
  void Apply(bool after) {
    std::vector<ControlRef> refs;
    for (const Change& change : changes_) {
      doc_.MutableControl(change.ref) = after ? change.after : change.before;
      refs.push_back(change.ref);
    }
    Done(std::move(refs));
  }
  std::vector<Change> changes_;
};

// Inserting controls, or deleting them: the controls at their places, in ascending order.
class ListCommand : public DocumentCommand {
 public:
  ListCommand(DesignDocument& doc, bool insert, std::vector<std::pair<ControlRef, Control>> items,
              std::vector<ControlRef> selection_before, const QString& text)
      : DocumentCommand(doc, text),
        insert_(insert),
        items_(std::move(items)),
        selection_before_(std::move(selection_before)) {
    // Sorted by ControlRef, the refs of one band run by ascending index. Add and Remove depend on
    // this order.
    std::sort(items_.begin(), items_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  void redo() override { insert_ ? Add() : Remove(); }
  void undo() override { insert_ ? Remove() : Add(); }

 private:
  // Inserting in ascending order keeps each stored index right. Re-adding indices 1 and 3 to a
  // band left with [c0, c2, c4] inserts c1 at 1, giving [c0, c1, c2, c4], then c3 at 3, giving
  // [c0, c1, c2, c3, c4].
  void Add() {
    std::vector<ControlRef> refs;
    for (const auto& [ref, control] : items_) {
      Band* band = doc_.MutableBand(ref.band);
      band->controls.insert(band->controls.begin() + ref.index, control);
      refs.push_back(ref);
    }
    Done(std::move(refs));
  }
  void Remove() {
    // Erasing from the highest index down keeps the lower indices valid. Deleting 1 then 3 would
    // erase the control that had been at 4.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      Band* band = doc_.MutableBand(it->first.band);
      band->controls.erase(band->controls.begin() + it->first.index);
    }
    // Undoing an insert brings back the selection from before it. Redoing a delete leaves nothing
    // selected.
    Done(insert_ ? selection_before_ : std::vector<ControlRef>{});
  }
  bool insert_;
  std::vector<std::pair<ControlRef, Control>> items_;
  std::vector<ControlRef> selection_before_;
};

// A new painting order of one band's controls: position i takes the control that was at
// order[i].
class OrderCommand : public DocumentCommand {
 public:
  OrderCommand(DesignDocument& doc, BandType band, std::vector<int> order,
               std::vector<ControlRef> selection, const QString& text)
      : DocumentCommand(doc, text),
        band_(band),
        order_(std::move(order)),
        selection_(std::move(selection)) {}
  // The order must be a permutation of all the band's indices, as BringToFront and SendToBack
  // build it. With four controls and the second one selected, the order [0, 2, 3, 1] gives c0, c2,
  // c3, c1.
  void redo() override {
    Band* band = doc_.MutableBand(band_);
    std::vector<Control> moved;
    moved.reserve(order_.size());
    for (int from : order_)
      moved.push_back(std::move(band->controls[static_cast<size_t>(from)]));
    band->controls = std::move(moved);
    Done(Map(selection_, true));
  }
  // Puts each control back at the index it came from: control i goes to order[i]. Then the
  // selection as it stood before the step comes back unchanged.
  void undo() override {
    Band* band = doc_.MutableBand(band_);
    std::vector<Control> back(band->controls.size());
    for (size_t i = 0; i < order_.size(); ++i)
      back[static_cast<size_t>(order_[i])] = std::move(band->controls[i]);
    band->controls = std::move(back);
    Done(selection_);
  }

 private:
  // A selected control of this band moves to the position that now holds it. Index 1 under the
  // order [0, 2, 3, 1] becomes 3. Refs of other bands pass through as they are.
  std::vector<ControlRef> Map(const std::vector<ControlRef>& refs, bool forward) const {
    std::vector<ControlRef> out;
    for (ControlRef ref : refs) {
      if (ref.band == band_ && forward) {
        const auto it = std::find(order_.begin(), order_.end(), ref.index);
        ref.index = static_cast<int>(it - order_.begin());
      }
      out.push_back(ref);
    }
    return out;
  }
  BandType band_;
  std::vector<int> order_;
  std::vector<ControlRef> selection_;
};

// Adds or removes a whole band at a position in the band list. The removed band is kept with its
// controls, so undo restores it as it was.
class BandCommand : public DocumentCommand {
 public:
  BandCommand(DesignDocument& doc, bool add, Band band, size_t position,
              std::vector<ControlRef> selection, const QString& text)
      : DocumentCommand(doc, text),
        add_(add),
        band_(std::move(band)),
        position_(position),
        selection_(std::move(selection)) {}
  void redo() override { add_ ? Add() : Remove(); }
  void undo() override { add_ ? Remove() : Add(); }

 private:
  void Add() {
    auto& bands = doc_.mutable_layout().bands;
    bands.insert(bands.begin() + static_cast<std::ptrdiff_t>(position_), band_);
    // Redoing an add clears the selection. Undoing a removal restores the selection from before
    // the removal.
    Done(add_ ? std::vector<ControlRef>{} : selection_);
  }
  void Remove() {
    auto& bands = doc_.mutable_layout().bands;
    bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(position_));
    Done(add_ ? selection_ : std::vector<ControlRef>{});
  }
  bool add_;
  Band band_;
  size_t position_;
  std::vector<ControlRef> selection_;
};

// Changes one band's height, and may be a child of HeadCommand. It emits Changed but keeps the
// selection as it is.
class BandHeightCommand : public DocumentCommand {
 public:
  BandHeightCommand(DesignDocument& doc, BandType band, double before, double after,
                    QUndoCommand* parent = nullptr)
      : DocumentCommand(doc, QStringLiteral("Alto de la banda"), parent),
        band_(band),
        before_(before),
        after_(after) {}
  void redo() override { Set(after_); }
  void undo() override { Set(before_); }

 private:
  void Set(double height) {
    doc_.MutableBand(band_)->height = height;
    doc_.EmitChanged();
  }
  BandType band_;
  double before_;
  double after_;
};

class HeadCommand : public DocumentCommand {
 public:
  HeadCommand(DesignDocument& doc, ReportHead before, ReportHead after, const QString& text)
      : DocumentCommand(doc, text), before_(std::move(before)), after_(std::move(after)) {}
  // Children (the detail band's height) follow the head.
  void redo() override {
    // QUndoCommand::redo runs the children, so the head is set before the detail height and
    // restored after it.
    Set(after_);
    QUndoCommand::redo();
  }
  void undo() override {
    QUndoCommand::undo();
    Set(before_);
  }

 private:
  void Set(const ReportHead& head) {
    report::Layout& layout = doc_.mutable_layout();
    layout.title = head.title;
    layout.data_set = head.data_set;
    layout.print_if_empty = head.print_if_empty;
    layout.page = head.page;
    layout.labels = head.labels;
    doc_.EmitChanged();
  }
  ReportHead before_;
  ReportHead after_;
};

}  // namespace

// --- Helpers ------------------------------------------------------------------------------------

const std::vector<BandType>& BandOrder() {
  // The order of bands on a page. It ranks the position of a new band and fixes the order of
  // AllControls, BringToFront and SendToBack.
  static const std::vector<BandType> order = {BandType::rbPageHeader,   BandType::rbTitle,
                                              BandType::rbColumnHeader, BandType::rbDetail,
                                              BandType::rbSummary,      BandType::rbPageFooter};
  return order;
}

const char* BandCaption(BandType type) {
  switch (type) {
    case BandType::rbPageHeader:
      return "Encabezado de página";
    case BandType::rbTitle:
      return "Título";
    case BandType::rbColumnHeader:
      return "Encabezado de columnas";
    case BandType::rbDetail:
      return "Detalle";
    case BandType::rbSummary:
      return "Resumen";
    case BandType::rbPageFooter:
      return "Pie de página";
  }
  // Reached only by a value outside the six bands, which gets an empty caption.
  return "";
}

// Rounds to the nearest multiple of `step`: Snap(13, 5) is 15. A zero, negative or NaN step leaves
// the value as it is.
double Snap(double value, double step) {
  if (!(step > 0)) return value;
  return std::round(value / step) * step;
}

// Moves to the next grid line in `direction` from the value, even when the value already lies on a
// line. With step 8, 17 goes to 24 going up and to 16 going down, and 16 goes to 24 and 8.
double SnapStep(double value, double step, int direction) {
  if (!(step > 0) || direction == 0) return value;
  // A value within a hair of a line is on it (positions carry rounding from millimetres).
  const double k = value / step;
  const double nearest = std::round(k);
  // Without this, 15.9999999 would count as just under 16, and a step up would land on 16 and
  // barely move. Read as 16, it goes to 24.
  const double on = std::fabs(k - nearest) < 1e-6 ? nearest : k;
  return (direction > 0 ? std::floor(on) + 1 : std::ceil(on) - 1) * step;
}

void ClampControl(Control* c) {
  c->frame.width = Clamp(c->frame.width, 0, report::kMaxLineWidth);
  c->pen_width = Clamp(c->pen_width, 0, report::kMaxLineWidth);
  c->font.size = std::clamp(c->font.size, 1, report::kMaxFontSize);
  c->barcode.font.size = std::clamp(c->barcode.font.size, 1, report::kMaxFontSize);
  c->barcode.char_width = std::clamp(c->barcode.char_width, 0, report::kMaxCharWidth);
  // Colours keep only their low 24 bits. Line widths, font sizes and character width are held to
  // their ranges, and a font size is at least 1.
  for (report::TColor* color :
       {&c->frame.color, &c->color, &c->font.color, &c->pen_color, &c->brush_color,
        &c->barcode.color, &c->barcode.fg_color, &c->barcode.font.color}) {
    *color &= 0xFFFFFF;
  }
  // Last: a barcode's automatic width follows from the properties held above.
  SetGeometry(*c, GeometryOf(*c));
}

// Checks that the layout can be written and read back by the layout file format. The copy it reads
// is thrown away.
bool ReadsBack(const report::Layout& layout, std::string* error) {
  report::Layout read;
  return report::ParseLayout(report::FormatLayout(layout), "the layout", &read, error);
}

// --- The document ------------------------------------------------------------------------------

DesignDocument::DesignDocument(QObject* parent) : QObject(parent) {}

DesignDocument::~DesignDocument() {
  // The commands refer to the document: they go first.
  undo_.clear();
}

// The history is cleared before the layout is replaced, since its commands hold refs into the old
// one. Marking the stack clean lets the window tell unsaved changes from the undo state.
void DesignDocument::Reset(report::Layout layout) {
  undo_.clear();
  layout_ = std::move(layout);
  selection_.clear();
  selected_.clear();
  selected_band_.reset();
  current_band_.reset();
  undo_.setClean();
  Q_EMIT Changed();
  Q_EMIT SelectionChanged();
}

// No bounds check: callers pass refs that exist, as Exists tells.
const Control& DesignDocument::control(ControlRef ref) const {
  return band(ref.band)->controls[static_cast<size_t>(ref.index)];
}

Geometry DesignDocument::geometry(ControlRef ref) const {
  return GeometryOf(control(ref));
}

bool DesignDocument::Exists(ControlRef ref) const {
  const Band* b = band(ref.band);
  return b != nullptr && ref.index >= 0 && static_cast<size_t>(ref.index) < b->controls.size();
}

Band* DesignDocument::MutableBand(BandType type) {
  for (Band& b : layout_.bands) {
    if (b.type == type) return &b;
  }
  return nullptr;
}

Control& DesignDocument::MutableControl(ControlRef ref) {
  return MutableBand(ref.band)->controls[static_cast<size_t>(ref.index)];
}

std::vector<ControlRef> DesignDocument::AllControls() const {
  std::vector<ControlRef> refs;
  for (BandType type : BandOrder()) {
    if (const Band* b = band(type)) {
      for (size_t i = 0; i < b->controls.size(); ++i)
        refs.push_back({type, static_cast<int>(i)});
    }
  }
  return refs;
}

// The band last made current, while the layout still has it. Otherwise the detail band, or the
// first band when there is no detail band. A layout with no bands at all still answers rbDetail, a
// band it lacks.
BandType DesignDocument::current_band() const {
  if (current_band_ && band(*current_band_) != nullptr) return *current_band_;
  if (band(BandType::rbDetail) != nullptr || layout_.bands.empty()) return BandType::rbDetail;
  return layout_.bands.front().type;
}

void DesignDocument::SetCurrentBand(BandType type) {
  current_band_ = type;
}

// Silent means with no undo step. Refs to missing controls are dropped. A non-empty selection ends
// any band selection and makes its first control's band current, while an empty one leaves both
// alone.
void DesignDocument::SetSelectionSilently(std::vector<ControlRef> refs) {
  refs.erase(std::remove_if(refs.begin(), refs.end(), [&](ControlRef r) { return !Exists(r); }),
             refs.end());
  selection_ = std::move(refs);
  selected_ = std::set<ControlRef>(selection_.begin(), selection_.end());
  if (!selection_.empty()) {
    selected_band_.reset();
    current_band_ = selection_.front().band;
  }
  Q_EMIT SelectionChanged();
}

// Unlike the silent path, this always ends a band selection, even when `refs` is empty.
void DesignDocument::Select(std::vector<ControlRef> refs) {
  // Each control once, in the order first chosen.
  std::set<ControlRef> seen;
  std::vector<ControlRef> unique;
  for (ControlRef r : refs) {
    if (seen.insert(r).second) unique.push_back(r);
  }
  selected_band_.reset();
  SetSelectionSilently(std::move(unique));
}

// Takes the control out of the selection when it is in it, otherwise adds it last. The first
// selected control leads Align and MatchSize.
void DesignDocument::ToggleSelected(ControlRef ref) {
  std::vector<ControlRef> refs = selection_;
  const auto it = std::find(refs.begin(), refs.end(), ref);
  if (it != refs.end()) {
    refs.erase(it);
  } else {
    refs.push_back(ref);
  }
  Select(std::move(refs));
}

void DesignDocument::SelectAll() {
  Select(AllControls());
}

// Selects the band itself and no controls, with no undo step.
void DesignDocument::SelectBand(BandType type) {
  selection_.clear();
  selected_.clear();
  selected_band_ = type;
  current_band_ = type;
  Q_EMIT SelectionChanged();
}

std::set<std::string> DesignDocument::Names() const {
  std::set<std::string> names;
  for (const Band& b : layout_.bands) {
    for (const Control& c : b.controls)
      names.insert(c.name);
  }
  return names;
}

// The class name without a leading 'T', then the first number not taken. With base X and X1 and X2
// taken it gives X3. The name goes into `taken`, so controls inserted together get different
// names.
std::string DesignDocument::UniqueName(ControlClass cls, std::set<std::string>* taken) const {
  std::string base = report::ControlClassName(cls);
  if (!base.empty() && base.front() == 'T') base.erase(base.begin());
  for (int n = 1;; ++n) {
    std::string name = base + std::to_string(n);
    if (taken->insert(name).second) return name;
  }
}

// Appends the controls to the end of the band as one undo step, which leaves them selected.
bool DesignDocument::Insert(BandType type, std::vector<Control> controls, const QString& text,
                            std::string* error) {
  const Band* b = band(type);
  if (b == nullptr) {
    *error = std::string("el reporte no tiene la banda ") + BandCaption(type);
    return false;
  }
  // Nothing to insert succeeds with no undo step.
  if (controls.empty()) return true;
  if (b->controls.size() + controls.size() > report::kMaxControlsPerBand) {
    *error = std::string("la banda ") + BandCaption(type) + " no puede tener más de " +
             std::to_string(report::kMaxControlsPerBand) + " controles";
    return false;
  }
  std::set<std::string> taken = Names();
  std::vector<std::pair<ControlRef, Control>> items;
  // A band with three controls gets the new ones at indices 3, 4 and so on. Empty or duplicate
  // names are replaced by unique ones.
  int index = static_cast<int>(b->controls.size());
  for (Control& c : controls) {
    ClampControl(&c);
    if (c.name.empty() || !taken.insert(c.name).second) c.name = UniqueName(c.cls, &taken);
    items.push_back({{type, index++}, std::move(c)});
  }
  current_band_ = type;
  undo_.push(new ListCommand(*this, true, std::move(items), selection_, text));
  return true;
}

// One undo step. ListCommand sorts the refs, so they can come in any selection order.
void DesignDocument::DeleteSelection() {
  if (selection_.empty()) return;
  std::vector<std::pair<ControlRef, Control>> items;
  for (ControlRef ref : selection_)
    items.push_back({ref, control(ref)});
  undo_.push(new ListCommand(*this, false, std::move(items), selection_, QStringLiteral("Borrar")));
}

void DesignDocument::SetGeometries(const std::vector<std::pair<ControlRef, Geometry>>& changes,
                                   const QString& text) {
  SetGeometries(changes, text, {});
}

// Each change is tried on a copy first, so the clamp and a barcode's automatic width apply before
// comparing. Only controls whose geometry really changes are recorded, and when none does no undo
// step is pushed.
void DesignDocument::SetGeometries(const std::vector<std::pair<ControlRef, Geometry>>& changes,
                                   const QString& text, std::vector<ControlRef> keep) {
  std::vector<GeometryCommand::Change> list;
  for (const auto& [ref, after] : changes) {
    Control probe = control(ref);
    SetGeometry(probe, after);
    const Geometry clamped = GeometryOf(probe);
    const Geometry before = geometry(ref);
    if (clamped != before) list.push_back({ref, before, clamped});
  }
  if (list.empty()) return;
  undo_.push(new GeometryCommand(*this, std::move(list), std::move(keep), text));
}

void DesignDocument::MoveSelection(double dx, double dy) {
  std::vector<std::pair<ControlRef, Geometry>> changes;
  for (ControlRef ref : selection_) {
    Geometry g = geometry(ref);
    g.left += dx;
    g.top += dy;
    changes.push_back({ref, g});
  }
  SetGeometries(changes, QStringLiteral("Mover"), selection_);
}

// Keys that shrink stop at one pixel, but never grow a control already smaller than that. Width 5
// with -10 becomes 1, and width 0.5 with -1 stays 0.5.
void DesignDocument::ResizeSelection(double dwidth, double dheight) {
  std::vector<std::pair<ControlRef, Geometry>> changes;
  for (ControlRef ref : selection_) {
    Geometry g = geometry(ref);
    // A size made smaller by keys stops at one pixel, where the control can still be seen.
    g.width = dwidth < 0 ? std::max(std::min(g.width, 1.0), g.width + dwidth) : g.width + dwidth;
    g.height =
        dheight < 0 ? std::max(std::min(g.height, 1.0), g.height + dheight) : g.height + dheight;
    changes.push_back({ref, g});
  }
  SetGeometries(changes, QStringLiteral("Cambiar tamaño"), selection_);
}

// Controls equal to their current state after clamping are left out, and when none is left no undo
// step is pushed.
void DesignDocument::ChangeControls(const std::vector<std::pair<ControlRef, Control>>& changes,
                                    const QString& text) {
  std::vector<ControlsCommand::Change> list;
  for (const auto& [ref, after] : changes) {
    Control clamped = after;
    // A control's class cannot change here: the one in the layout is kept.
    clamped.cls = control(ref).cls;
    ClampControl(&clamped);
    if (!(clamped == control(ref))) list.push_back({ref, control(ref), clamped});
  }
  if (list.empty()) return;
  undo_.push(new ControlsCommand(*this, std::move(list), text));
}

// The first selected control is the reference and the others line up with it, as one undo step.
// Fewer than two selected does nothing.
void DesignDocument::Align(AlignEdge edge) {
  if (selection_.size() < 2) return;
  const Geometry a = geometry(selection_.front());
  std::vector<std::pair<ControlRef, Geometry>> changes;
  for (size_t i = 1; i < selection_.size(); ++i) {
    Geometry g = geometry(selection_[i]);
    switch (edge) {
      case AlignEdge::kLeft:
        g.left = a.left;
        break;
      case AlignEdge::kRight:
        // Right edges meet: a reference at left 10 with width 50 puts a control of width 20 at
        // left 40, so both end at 60.
        g.left = a.left + a.width - g.width;
        break;
      case AlignEdge::kTop:
        g.top = a.top;
        break;
      case AlignEdge::kBottom:
        g.top = a.top + a.height - g.height;
        break;
      case AlignEdge::kCenterHorizontally:
        g.left = a.left + (a.width - g.width) / 2;
        break;
      case AlignEdge::kCenterVertically:
        g.top = a.top + (a.height - g.height) / 2;
        break;
    }
    changes.push_back({selection_[i], g});
  }
  // The first control stays first.
  SetGeometries(changes, QStringLiteral("Alinear"), selection_);
}

// Gives the other selected controls the first one's width, height or both.
void DesignDocument::MatchSize(SizeMatch match) {
  if (selection_.size() < 2) return;
  const Geometry a = geometry(selection_.front());
  std::vector<std::pair<ControlRef, Geometry>> changes;
  for (size_t i = 1; i < selection_.size(); ++i) {
    Geometry g = geometry(selection_[i]);
    if (match != SizeMatch::kHeight) g.width = a.width;
    if (match != SizeMatch::kWidth) g.height = a.height;
    changes.push_back({selection_[i], g});
  }
  SetGeometries(changes, QStringLiteral("Igualar tamaño"), selection_);
}

// In each band the selected controls move to the end of the painting order, in their order there,
// and each band is one OrderCommand. The macro makes them one undo step, and bands with nothing
// selected are skipped.
void DesignDocument::BringToFront() {
  if (selection_.empty()) return;
  undo_.beginMacro(QStringLiteral("Traer al frente"));
  for (BandType type : BandOrder()) {
    const Band* b = band(type);
    if (b == nullptr) continue;
    std::vector<int> back, front;
    for (int i = 0; i < static_cast<int>(b->controls.size()); ++i)
      (IsSelected({type, i}) ? front : back).push_back(i);
    if (front.empty()) continue;
    back.insert(back.end(), front.begin(), front.end());
    // Each command is pushed and run in turn, so the next one sees the selection already remapped.
    // It only remaps its own band's refs, so the others stay right.
    undo_.push(new OrderCommand(*this, type, std::move(back), selection_, QString()));
  }
  undo_.endMacro();
}

// Selected controls go to the start of each band's painting order, keeping their order. The rest
// follow them.
void DesignDocument::SendToBack() {
  if (selection_.empty()) return;
  undo_.beginMacro(QStringLiteral("Enviar al fondo"));
  for (BandType type : BandOrder()) {
    const Band* b = band(type);
    if (b == nullptr) continue;
    std::vector<int> back, rest;
    for (int i = 0; i < static_cast<int>(b->controls.size()); ++i)
      (IsSelected({type, i}) ? back : rest).push_back(i);
    if (back.empty()) continue;
    back.insert(back.end(), rest.begin(), rest.end());
    undo_.push(new OrderCommand(*this, type, std::move(back), selection_, QString()));
  }
  undo_.endMacro();
}

// A band the layout already has is not added again. The new one goes before the first band that
// comes after it in BandOrder.
void DesignDocument::AddBand(BandType type) {
  if (band(type) != nullptr) return;
  // Bands are kept in the order a page shows them.
  size_t position = 0;
  const auto rank = [](BandType t) {
    return std::find(BandOrder().begin(), BandOrder().end(), t) - BandOrder().begin();
  };
  while (position < layout_.bands.size() && rank(layout_.bands[position].type) < rank(type))
    ++position;
  Band b;
  b.type = type;
  // The detail band starts 40 high and the others 30.
  b.height = type == BandType::rbDetail ? 40 : 30;
  undo_.push(new BandCommand(*this, true, std::move(b), position, selection_,
                             QStringLiteral("Añadir banda")));
  current_band_ = type;
}

// A band the layout lacks is not removed and nothing happens.
void DesignDocument::RemoveBand(BandType type) {
  for (size_t i = 0; i < layout_.bands.size(); ++i) {
    if (layout_.bands[i].type != type) continue;
    std::vector<ControlRef> kept;
    for (ControlRef ref : selection_) {
      if (ref.band != type) kept.push_back(ref);
    }
    // Otherwise the band selection would name a band that is gone.
    if (selected_band_ == type) selected_band_.reset();
    undo_.push(new BandCommand(*this, false, layout_.bands[i], i, selection_,
                               QStringLiteral("Quitar banda")));
    // The command stores the full selection so undo can restore it, while its redo clears the
    // selection. The refs outside the removed band are then selected again, and they remain valid
    // since refs name a band type, not its place.
    SetSelectionSilently(kept);
    return;
  }
}

// Clamped to 0 through kMaxCoordinate, and an unchanged height pushes no undo step.
void DesignDocument::SetBandHeight(BandType type, double height) {
  const Band* b = band(type);
  if (b == nullptr) return;
  height = Clamp(height, 0, report::kMaxCoordinate);
  if (height == b->height) return;
  undo_.push(new BandHeightCommand(*this, type, b->height, height));
}

ReportHead DesignDocument::head() const {
  return {layout_.title, layout_.data_set, layout_.print_if_empty, layout_.page, layout_.labels};
}

bool DesignDocument::SetHead(const ReportHead& head, const QString& text, std::string* error) {
  return SetHeadAndDetailHeight(head, -1, text, error);
}

// A negative `detail_height` leaves the detail band as it is. The head is checked on its own by
// writing and reading it back, and when it fails nothing changes.
bool DesignDocument::SetHeadAndDetailHeight(const ReportHead& head, double detail_height,
                                            const QString& text, std::string* error) {
  report::Layout probe;
  probe.title = head.title;
  probe.data_set = head.data_set;
  probe.print_if_empty = head.print_if_empty;
  probe.page = head.page;
  probe.labels = head.labels;
  if (!ReadsBack(probe, error)) {
    // "the layout, line N: what" names the writer's line, which means nothing here.
    if (const size_t colon = error->find(": "); colon != std::string::npos) {
      // From "the layout, line N: what", only "what" is left.
      error->erase(0, colon + 2);
    }
    return false;
  }
  const ReportHead before = this->head();
  const Band* detail = band(BandType::rbDetail);
  // No undo step when neither the head nor the detail height changes. A new height joins the head
  // as a child, so both form one undo step.
  const bool height = detail_height >= 0 && detail != nullptr && detail->height != detail_height;
  if (before == head && !height) return true;
  auto* command = new HeadCommand(*this, before, head, text);
  if (height) {
    new BandHeightCommand(*this, BandType::rbDetail, detail->height,
                          Clamp(detail_height, 0, report::kMaxCoordinate), command);
  }
  undo_.push(command);
  return true;
}

// The selected controls, in selection order, written as a layout with a single detail band.
std::string DesignDocument::CopyText() const {
  report::Layout clip;
  Band b;
  b.type = BandType::rbDetail;
  for (ControlRef ref : selection_)
    b.controls.push_back(control(ref));
  clip.bands.push_back(std::move(b));
  return report::FormatLayout(clip);
}

// The controls of every band on the clipboard go to the current band. Text that does not parse, or
// has no controls, fails with the reason.
bool DesignDocument::Paste(const std::string& text, std::string* error) {
  report::Layout clip;
  if (!report::ParseLayout(text, "el portapapeles", &clip, error)) return false;
  std::vector<Control> controls;
  for (const Band& b : clip.bands)
    controls.insert(controls.end(), b.controls.begin(), b.controls.end());
  if (controls.empty()) {
    *error = "el portapapeles no tiene controles";
    return false;
  }
  const BandType target = current_band();
  const Band* b = band(target);
  // Pasted over the controls they were copied from, they move down and right a little, so that
  // both can be seen.
  const auto covers = [&](double dx, double dy) {
    if (b == nullptr) return false;
    for (const Control& c : controls) {
      for (const Control& there : b->controls) {
        if (there.cls == c.cls && there.left == c.left + dx && there.top == c.top + dy &&
            there.width == c.width && there.height == c.height) {
          return true;
        }
      }
    }
    return false;
  };
  double offset = 0;
  // Each try moves the copies 8 more down and right, at most 100 times. When the same-sized
  // controls of the same class sit at the pasted place and 8 beyond it, the copies go 16 beyond.
  // Only exact matches count.
  for (int tries = 0; tries < 100 && covers(offset, offset); ++tries)
    offset += 8;
  for (Control& c : controls) {
    c.left += offset;
    c.top += offset;
  }
  return Insert(target, std::move(controls), QStringLiteral("Pegar"), error);
}

}  // namespace rotu::designer
