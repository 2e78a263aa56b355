/*
 * Opens the tables a report names in work areas of the engine and reads their records for
 * printing. DbfTableRegistry::Find turns a component name into a path, opens it once through a
 * DbfSource in the first free work area and keeps that source for later lookups. Each DbfSource
 * and DbfExpression call does its engine work inside an EngineScope and selects its own area
 * first. The scope puts the engine's current area, error reporting and open settings back
 * afterwards, so report walks leave the rest of the program's engine state as it was. Field values
 * are cut from the raw record bytes, and blank fields become null.
 */
#include "report/dbf_source.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/index/expression.h"
#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/memo.h"
#include "engine/table/workarea.h"
#include "platform/codepage.h"
#include "platform/number_text.h"

namespace rotu::report {
namespace {

// Component and field names are compared through this, so lookups ignore case. The cast keeps
// bytes above 127 from reaching toupper as negative values.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Fixed-width fields are padded on the right, so "ABC  " gives "ABC". Leading spaces are kept,
// which matters for character fields.
std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
    text.remove_suffix(1);
  return text;
}

// Numeric fields are right-aligned, so leading spaces go too: "   12.50" gives "12.50".
std::string_view Trim(std::string_view text) {
  text = TrimRight(text);
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  return text;
}

// The engine state the report's work areas change, put back when the scope ends: the current
// area, error reporting (off inside, so failures come back as results instead of halting the
// program), and the open settings.
class EngineScope {
 public:
  // The area and settings are captured before anything in the scope changes them.
  // SetErrorReporting returns the previous flag, and the destructor restores that flag.
  explicit EngineScope(engine::Engine& e)
      : engine_(e),
        area_(e.current_area()),
        reporting_(e.SetErrorReporting(false)),
        override_(e.settings.open_mode_override),
        ansi_(e.settings.ansi) {
    e.LastErrorText();  // forget an earlier error, so that the next one is ours
  }
  // This runs on every return path, including Open's early failures. A failed open still leaves
  // the open override and the ANSI flag as they were.
  ~EngineScope() {
    engine_.settings.open_mode_override = override_;
    engine_.settings.ansi = ansi_;
    engine_.set_current_area(area_);
    engine_.SetErrorReporting(reporting_);
  }
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;

  // The error the engine recorded since the scope began (or the last check), on one line.
  std::string TakeError() {
    // Reading the text also clears it, as the constructor relies on, so each check sees only
    // errors since the previous one. A message on two lines, "A\r\nB", becomes "A: B".
    std::string text = engine_.LastErrorText();
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
      text.replace(at, 2, ": ");
    return text;
  }

 private:
  engine::Engine& engine_;
  int area_;
  bool reporting_;
  std::optional<uint8_t> override_;
  bool ansi_;
};

class DbfSource;

// Holds one compiled engine expression and a reference to its source, so the source must outlive
// it. The compiled expression is freed in the destructor.
class DbfExpression : public ReportExpression {
 public:
  DbfExpression(DbfSource& source, engine::CompiledExpr* expr) : source_(source), expr_(expr) {}
  ~DbfExpression() override;
  bool Evaluate(FieldValue* value, std::string* error) override;

 private:
  DbfSource& source_;
  engine::CompiledExpr* expr_;
};

// One table in a work area of its own. area_ stays 0 until Open finds a slot, and the readers
// treat 0 as no table: Eof is true, RecNo is 0 and values are null.
class DbfSource : public ReportDataSource {
 public:
  DbfSource(engine::Engine& e, std::string component)
      : engine_(e), component_(std::move(component)) {}
  // Closes only an area this source opened, by running USE with no file on it. The scope makes the
  // caller's current area current again afterwards.
  ~DbfSource() override {
    if (area_ == 0) return;
    EngineScope scope(engine_);
    engine::Select(engine_, area_);
    engine::USE(engine_, "");
  }

  // Takes the lowest free slot from 1 to kMaxSelectableArea. fields_ and upper_names_ are filled
  // in step, so index i names the same field in both and in the record's field list. It ends with
  // First, so a failed move to the top also makes Open fail.
  bool Open(const std::string& path, bool hide_deleted) {
    EngineScope scope(engine_);
    for (int n = 1; n <= engine::kMaxSelectableArea; ++n) {
      if (!engine_.area_slot(n)) {
        area_ = n;
        break;
      }
    }
    if (area_ == 0) return Fail("no free work area to open " + path);
    engine::Select(engine_, area_);
    // Read-only and shared: the POS programs and other stations keep working on the tables.
    // The POS tables hold OEM text, which the work area presents as ANSI.
    engine_.settings.open_mode_override = platform::kModeReadOnlyDenyNone;
    engine_.settings.ansi = false;
    // On failure area_ goes back to 0, so the destructor does not close an area that was never
    // opened. Error reporting is off, so the reason comes from the scope.
    if (!engine::USE(engine_, path + " ALIAS " + component_)) {
      area_ = 0;
      return Fail(scope.TakeError());
    }
    engine::SetIgnoreDel(engine_, hide_deleted);
    const engine::WorkArea& area = *engine::CurrentWorkArea(engine_);
    for (const engine::FieldDesc& f : area.dbf.fields) {
      fields_.push_back({f.name, f.type, f.length, f.decimals});
      upper_names_.push_back(Upper(f.name));
    }
    return First();
  }

  // Every move selects this area first, because the engine moves the current area. Any error the
  // engine recorded during the move becomes a false return, prefixed with the component name.
  bool First() override {
    EngineScope scope(engine_);
    engine::Select(engine_, area_);
    engine::GoTop(engine_);
    return Check(scope);
  }

  bool Next() override {
    EngineScope scope(engine_);
    engine::Select(engine_, area_);
    engine::SKIP(engine_, 1);
    return Check(scope);
  }

  bool GoTo(int32_t recno) override {
    EngineScope scope(engine_);
    engine::Select(engine_, area_);
    engine::GO(engine_, recno);
    return Check(scope);
  }

  // An empty table counts as at end even before any move.
  bool Eof() const override {
    const engine::WorkArea* area = Area();
    return area == nullptr || area->dbf.eof || area->dbf.record_count == 0;
  }

  int32_t RecNo() const override {
    const engine::WorkArea* area = Area();
    return area == nullptr ? 0 : area->dbf.current_record;
  }

  const std::vector<FieldInfo>& Fields() const override { return fields_; }

  // " price " and "PRICE" find the same field. The result is -1 when no field matches.
  int FieldIndex(std::string_view name) const override {
    const std::string wanted = Upper(Trim(name));
    for (size_t i = 0; i < upper_names_.size(); ++i) {
      if (upper_names_[i] == wanted) return static_cast<int>(i);
    }
    return -1;
  }

  // Reads straight from the record buffer at the field's offset and length, without selecting the
  // area. Only memo fields go through the engine.
  FieldValue Value(int index) override {
    const engine::WorkArea* area = Area();
    if (area == nullptr || index < 0 || index >= static_cast<int>(fields_.size()) || Eof()) {
      return FieldValue::Null();
    }
    const engine::FieldDesc& f = area->dbf.fields[static_cast<size_t>(index)];
    // The record as the work area holds it: text already in the ANSI code page.
    const std::string_view raw(reinterpret_cast<const char*>(area->dbf.record.data()) + f.offset,
                               f.length);
    switch (f.type) {
      case 'C':
        return FieldValue::Text(Utf8(TrimRight(raw)));
      // "  12.50" gives 12.5. A field of spaces only is null, not 0.
      case 'N':
      case 'F': {
        const std::string text(Trim(raw));
        if (text.empty()) return FieldValue::Null();
        return FieldValue::Number(platform::LeadingNumber(text));
      }
      // The first eight characters become a day number and then a year, month and day. A blank
      // field, or one the conversion rejects, is null.
      case 'D': {
        if (Trim(raw).empty()) return FieldValue::Null();
        int y = 0;
        int m = 0;
        int d = 0;
        if (!engine::JulianToDate(engine::DtosToJulian(raw.substr(0, 8)), &y, &m, &d)) {
          return FieldValue::Null();
        }
        return FieldValue::Date(y, m, d);
      }
      // T, t, Y and y read as true, and F, f, N and n as false. Anything else, including a blank,
      // is null.
      case 'L': {
        const char c = raw.empty() ? ' ' : raw[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return FieldValue::Logical(true);
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return FieldValue::Logical(false);
        return FieldValue::Null();
      }
      // Every other type is read as a memo. The field's integer value is the block number, and the
      // typed accessor counts fields from 1. Block 0 means no memo and gives empty text, not null.
      default: {  // M
        const int32_t block = area->typed.Integer(index + 1);
        if (block == 0) return FieldValue::Text("");
        EngineScope scope(engine_);
        engine::Select(engine_, area_);
        std::string text;
        if (!engine::ReadMemo(engine_, block, engine::WantedTextState(engine_), &text)) {
          // A failed memo read does not stop the walk. The value is null, and the reason waits in
          // last_error_ for LastError.
          last_error_ = scope.TakeError();
          return FieldValue::Null();
        }
        return FieldValue::Text(Utf8(text));
      }
    }
  }

  // The UTF-8 expression is converted to the tables' ANSI code page before compiling. A character
  // that code page lacks rejects the expression instead of compiling a changed one. Field names
  // resolve against this area, and the returned object owns the compiled expression.
  std::unique_ptr<ReportExpression> Compile(const std::string& expression,
                                            std::string* error) override {
    EngineScope scope(engine_);
    engine::Select(engine_, area_);
    size_t missing = 0;
    const std::string ansi = platform::FromUtf8(engine_.codepages().ansi(), expression, &missing);
    if (missing > 0) {
      *error = "the expression has characters the tables' code page cannot hold";
      return nullptr;
    }
    engine::CompiledExpr* expr = engine::AssignExpr(engine_, ansi);
    if (expr == nullptr) {
      *error = scope.TakeError();
      return nullptr;
    }
    return std::make_unique<DbfExpression>(*this, expr);
  }

  const std::string& LastError() const override { return last_error_; }

  engine::Engine& engine() { return engine_; }
  int area() const { return area_; }
  // Record text and expression results are both ANSI here, so both pass through this one
  // conversion.
  std::string Utf8(std::string_view ansi) const {
    return platform::ToUtf8(engine_.codepages().ansi(), ansi);
  }

 private:
  const engine::WorkArea* Area() const {
    if (area_ == 0) return nullptr;
    return engine_.area_slot(area_).get();
  }

  bool Fail(std::string what) {
    last_error_ = std::move(what);
    return false;
  }

  // The message names its table, as in "TB_CLIENTES: " followed by the engine's text.
  bool Check(EngineScope& scope) {
    std::string error = scope.TakeError();
    if (error.empty()) return true;
    return Fail(component_ + ": " + error);
  }

  engine::Engine& engine_;
  std::string component_;
  int area_ = 0;
  std::vector<FieldInfo> fields_;
  std::vector<std::string> upper_names_;
  std::string last_error_;
};

DbfExpression::~DbfExpression() {
  EngineScope scope(source_.engine());
  engine::FreeExpr(source_.engine(), expr_);
}

// The error is checked before the result's type is read, so a failed evaluation never sets *value.
// C and M results become UTF-8 text. A D result carries a day number in number, and it is null
// when the conversion rejects it. Any type not listed is read as logical.
bool DbfExpression::Evaluate(FieldValue* value, std::string* error) {
  engine::Engine& e = source_.engine();
  EngineScope scope(e);
  engine::Select(e, source_.area());
  const engine::ExprValue v = engine::EvaluateValue(e, expr_);
  if (std::string failure = scope.TakeError(); !failure.empty()) {
    *error = std::move(failure);
    return false;
  }
  switch (v.type) {
    case 'C':
    case 'M':
      *value = FieldValue::Text(source_.Utf8(v.text));
      break;
    case 'N':
      *value = FieldValue::Number(v.number);
      break;
    case 'D': {
      int y = 0;
      int m = 0;
      int d = 0;
      *value = engine::JulianToDate(v.number, &y, &m, &d) ? FieldValue::Date(y, m, d)
                                                          : FieldValue::Null();
      break;
    }
    default:
      *value = FieldValue::Logical(v.logical != 0);
      break;
  }
  return true;
}

// ComponentFileName compares upper-cased input with component, so entries must be written in upper
// case to be found.
struct Binding {
  const char* component;
  const char* file;
};

// The files of the data folder the main window binds its tables to.
constexpr Binding kBindings[] = {
    {"TB_ARTICULOS", "datos_a.dbf"},      {"TB_REFERENCIAS", "datos_R.dbf"},
    {"TB_CLIENTES", "datos_c.dbf"},       {"TB_PROVEEDORES", "datos_p.dbf"},
    {"TB_REPORTES_ART", "repor_art.dbf"}, {"TB_REPORTES_CLI", "repor_cli.dbf"},
    {"TB_REPORTES_PRV", "repor_prv.dbf"},
};

}  // namespace

// A linear search over kBindings. No match gives "", which also covers FICHERO_INDEPENDIENTE.
std::string ComponentFileName(const std::string& component) {
  const std::string wanted = Upper(component);
  for (const Binding& b : kBindings) {
    if (wanted == b.component) return b.file;
  }
  return "";
}

DbfTableRegistry::DbfTableRegistry(engine::Engine& engine, std::string data_folder)
    : engine_(engine), data_folder_(std::move(data_folder)) {}

DbfTableRegistry::~DbfTableRegistry() = default;

// Keyed in upper case, so binding the same name again, in any case, replaces the earlier path.
void DbfTableRegistry::Bind(const std::string& component, std::string path) {
  bindings_[Upper(component)] = std::move(path);
}

// The order is: an explicit binding, then the independent file (which may be ""), then the fixed
// file. The folder gets a '/' only when it lacks one: "data" and "datos_a.dbf" give
// "data/datos_a.dbf". An empty folder gives the bare file name.
std::string DbfTableRegistry::PathFor(const std::string& component) const {
  const std::string name = Upper(component);
  if (const auto it = bindings_.find(name); it != bindings_.end()) return it->second;
  if (name == "FICHERO_INDEPENDIENTE") return independent_file_;
  const std::string file = ComponentFileName(name);
  if (file.empty()) return "";
  std::string folder = data_folder_;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + file;
}

// Each name opens once. Later calls with any case or surrounding spaces return the same source and
// share its cursor. A failed open is not kept, so the next call tries again. hide_deleted_ is read
// only when a table opens.
ReportDataSource* DbfTableRegistry::Find(const std::string& component, std::string* error) {
  const std::string name = Upper(Trim(component));
  if (const auto it = open_.find(name); it != open_.end()) return it->second.get();
  const std::string path = PathFor(name);
  if (path.empty()) {
    *error = name == "FICHERO_INDEPENDIENTE"
                 ? "no independent file is linked for FICHERO_INDEPENDIENTE"
                 : "there is no table component named " + component;
    return nullptr;
  }
  auto source = std::make_unique<DbfSource>(engine_, name);
  if (!source->Open(path, hide_deleted_)) {
    *error = name + " (" + path + "): " + source->LastError();
    return nullptr;
  }
  // The registry keeps ownership. The pointer stays valid until the registry is destroyed.
  return (open_[name] = std::move(source)).get();
}

}  // namespace rotu::report
