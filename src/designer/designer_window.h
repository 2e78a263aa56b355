#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/catalogue.h"
#include "designer/document.h"
#include "report/design_tables.h"
#include "shell/report_designer.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;

namespace rotu::engine {
class Engine;
}
namespace rotu::shell {
class MainWindow;
}

namespace rotu::designer {

class DesignCanvas;
class PropertyPanel;

// How the designer window is set up by the program.
struct DesignerOptions {
  // The tables a layout can name (the field list, the table boxes, expressions checked).
  report::DesignTables* tables = nullptr;
  std::string open_folder;
  std::string save_folder;
  std::string extension = ".QRP";
  std::string filter = "Reports|*.QRP";
  // The table a new report prints from.
  std::string default_table;
  shell::DesignerEditorSettings editor;
  // The preview of the layout as it stands (none: the preview command is disabled).
  std::function<void(const report::Layout& layout, const std::string& path)> preview;
  // The editing routine of the barcode controls (their dialogs, EditBarcodeControl), opened by a
  // double click, Enter or "Propiedades..." on a barcode and right after one is inserted; without
  // it a barcode's properties are edited in the property panel like any control's. True when it
  // changed the control.
  std::function<bool(report::Control* control, QWidget* parent)> barcode_dialog;
  // The designer's page of the user guide (F1): a page name of the guide, or a file.
  std::string help_file;
  // Where gLabels' template files are looked for.
  std::vector<std::string> template_folders = GlabelsTemplateFolders();
};

// A kind of control of the palette.
struct PaletteKind {
  const char* id;       // object name of its button and action
  const char* caption;  // "Texto"
  const char* hint;
  const char* picture;
  report::ControlClass cls;
  report::ShapeType shape = report::ShapeType::qrsRectangle;
  // The controls added to the designer's own (the barcodes) are registered under a kind number
  // and a display name; 0 and nullptr for the designer's own.
  int number = 0;
  const char* display_name = nullptr;
};
const std::vector<PaletteKind>& PaletteKinds();
// The kind registered under `number`, or nullptr.
const PaletteKind* KindByNumber(int number);

// The report designer: the page at true scale with rulers, the palette of controls, the field
// list of the report's table, the property panel, and the commands of a designer (files, undo,
// clipboard, alignment, bands, page and label setup, zoom and grid, preview). The title marks
// unsaved changes with an asterisk, and closing asks to save them.
class ReportDesignerWindow : public QDialog {
 public:
  ReportDesignerWindow(engine::Engine& engine, DesignerOptions options, QWidget* parent);
  ~ReportDesignerWindow() override;

  // Starts on a layout file: a file that does not exist starts a new report under its name; a
  // file that cannot be read opens nothing (false, after saying why). With `new_command`, the
  // designer's New command runs once the window shows: a new report named after the file, saved
  // with "Guardar como".
  bool Start(const std::string& path, bool new_command);

  // The commands.
  void NewCommand();
  void OpenCommand();
  bool OpenFile(const std::string& path);
  bool Save();
  bool SaveAs();
  bool SaveTo(const std::string& path);
  void PageSetup();
  void Preview();
  void Cut();
  void Copy();
  void Paste();
  // Inserts a control of the palette into the current band (at `design` in `band` for a drop).
  void InsertKind(const PaletteKind& kind);
  void InsertKindAt(const PaletteKind& kind, report::BandType band, QPointF design);
  void InsertField(const std::string& field, report::BandType band, QPointF design);
  // The properties of a control: a barcode's editing dialog (its changes one step of the undo
  // stack), or the property panel on the control's main property.
  void EditControl(ControlRef ref);

  DesignDocument& document() { return doc_; }
  DesignCanvas* canvas() const { return canvas_; }
  PropertyPanel* properties() const { return properties_; }
  QListWidget* field_list() const { return fields_; }
  const std::string& path() const { return path_; }
  // The label sheet catalogue (read when first asked for).
  const std::vector<LabelSheet>& catalogue();
  // A check of the whole layout before it is saved; false with the reason.
  bool CheckLayout(std::string* error);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildWidgets();
  void BuildMenus();
  QAction* Action(QMenu* menu, const char* name, const QString& text, const char* picture,
                  const QKeySequence& keys, std::function<void()> run);
  void UpdateTitle();
  void UpdateActions();
  void UpdateStatus();
  void FillFields();
  // Asks to save unsaved changes: false when the user cancels (or the save fails).
  bool MaybeSave();
  report::Layout NewLayout() const;
  QString AskFile(bool save);

  engine::Engine& engine_;
  DesignerOptions options_;
  DesignDocument doc_;
  std::string path_;
  // A report of the New command: saving asks for its name.
  bool untitled_ = false;
  bool run_new_ = false;
  std::string fields_of_;
  std::unique_ptr<std::vector<LabelSheet>> catalogue_;

  DesignCanvas* canvas_ = nullptr;
  PropertyPanel* properties_ = nullptr;
  QListWidget* fields_ = nullptr;
  QLabel* status_ = nullptr;
  QComboBox* zoom_ = nullptr;
  std::vector<QAction*> band_actions_;
  std::vector<QAction*> selection_actions_;
  std::vector<QAction*> multiple_actions_;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  QAction* paste_ = nullptr;
  QAction* preview_ = nullptr;
  QAction* grid_ = nullptr;
  QAction* snap_ = nullptr;
};

// The options the main window's report designer component sets the designer up with, over
// `tables`.
DesignerOptions ComponentOptions(shell::ReportDesignerDialog& component, shell::MainWindow& main,
                                 report::DesignTables* tables);

// The designer hook of the main window's report designer component: the designer, modal, on
// `path`, set up as the component says, over the main window's tables.
void RunDesigner(engine::Engine& engine, shell::ReportDesignerDialog& component,
                 shell::MainWindow& main, const std::string& path, bool new_command,
                 QWidget* parent);

}  // namespace rotu::designer
