/*
 * Reads and writes the JSON layout file of the report model. Each object's properties are listed
 * once, in write order and with their allowed ranges, in visit templates. WriteVisitor runs those
 * templates over a json::Writer, and ReadVisitor runs them over a parsed json::Value, checking
 * each member's kind and range and refusing members no visit took. Every reading failure is thrown
 * as a LayoutError carrying a line, and ParseLayout alone catches it and turns it into "file, line
 * N: message". Before the properties, ReadLayout checks for foreign files, the "Format" tag and
 * the version; afterwards it refuses a repeated band type and margins that leave no room.
 */
#include "report/layout_file.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include "platform/json.h"
#include "report/files.h"

namespace rotu::report {

namespace json = platform::json;

namespace {

// ---------------------------------------------------------------------------------------------
// Names of the enumerations as stored, indexed by their ordinal.
// ---------------------------------------------------------------------------------------------

constexpr const char* kBarTypeNames[] = {"btCode39",    "btCode39wCheck", "btEAN13",
                                         "btEAN8",      "btCode128",      "btITF",
                                         "btITFwCheck", "btPostnet",      "btUPCA"};
constexpr const char* kRatioNames[] = {"r10to20", "r10to25", "r10to30"};
constexpr const char* kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr const char* kSysDataNames[] = {"qrsDate",       "qrsTime",     "qrsDateTime",
                                         "qrsPageNumber", "qrsDetailNo", "qrsReportTitle"};
constexpr const char* kShapeNames[] = {"qrsRectangle", "qrsCircle", "qrsHorLine", "qrsVertLine"};
constexpr const char* kBrushNames[] = {"bsSolid", "bsClear"};
constexpr const char* kBandNames[] = {"rbPageHeader", "rbTitle",   "rbColumnHeader",
                                      "rbDetail",     "rbSummary", "rbPageFooter"};
constexpr const char* kOrderNames[] = {"loAcrossThenDown", "loDownThenAcross"};
constexpr const char* kClassNames[] = {"TQRLabel",   "TQRDBText",        "TQRExpr",
                                       "TQRSysData", "TQRShape",         "TQRImage",
                                       "TQRDBImage", "TQRDesignBarcode", "TQRDesignDBBarcode"};

// These catch a name table that no longer has exactly one name per value of its enumeration. The
// reader converts position to enum value and the writer converts enum value to position, so a
// table must stay in its enumeration's declared order.
static_assert(std::size(kBarTypeNames) == barcode::btUPCA + 1);
static_assert(std::size(kClassNames) == static_cast<size_t>(ControlClass::kDBBarcode) + 1);
static_assert(std::size(kBandNames) == static_cast<size_t>(BandType::rbPageFooter) + 1);

// Thrown anywhere in reading, with the 1-based line of the JSON value at fault. ParseLayout is the
// only place that catches it.
struct LayoutError {
  int line;
  std::string what;
};

// Refuses NaN, infinities and fractions: 3.0 passes, 3.5 does not. Range is left to the callers.
bool IsWholeNumber(double v) {
  return std::isfinite(v) && std::floor(v) == v;
}

// Joins names with ", ", putting " or " before the last: {"bsSolid", "bsClear"} gives "bsSolid or
// bsClear", and three names give "a, b or c". A count of 0 gives "".
std::string NameList(const char* const* names, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += i + 1 == count ? " or " : ", ";
    out += names[i];
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The properties of each object, visited in the order they are written. The reader and the
// writer below are the two visitors, so the file format is stated once.
// ---------------------------------------------------------------------------------------------

template <typename V, typename F>
void VisitFont(V& v, F& font) {
  // F is FontStyle when reading and const FontStyle when writing, so one template serves both
  // visitors.
  v.String("Name", font.name);
  v.Integer("Size", font.size, 1, kMaxFontSize);
  v.Color("Color", font.color);
  v.Bool("Bold", font.bold);
  v.Bool("Italic", font.italic);
  v.Bool("Underline", font.underline);
}

template <typename V, typename F>
void VisitFrame(V& v, F& frame) {
  v.Bool("DrawLeft", frame.draw_left);
  v.Bool("DrawTop", frame.draw_top);
  v.Bool("DrawRight", frame.draw_right);
  v.Bool("DrawBottom", frame.draw_bottom);
  v.Number("Width", frame.width, 0, kMaxLineWidth);
  v.Color("Color", frame.color);
}

// The common tail of the four text classes, written after their class-specific members.
template <typename V, typename C>
void VisitTextLook(V& v, C& c) {
  v.Enum("Alignment", c.alignment, kAlignmentNames);
  v.Bool("Transparent", c.transparent);
  v.Color("Color", c.color);
  v.Object("Font", c.font, [](auto& sub, auto& f) { VisitFont(sub, f); });
}

// "Class" is handled outside this function: the writer emits it first, and the reader takes it
// before choosing the class. The switch on c.cls decides which members belong to the control, and
// a member of another class is neither written nor accepted, because the reader's Finish refuses
// it. Left and Top may be negative; Width and Height may not.
template <typename V, typename C>
void VisitControl(V& v, C& c) {
  v.String("Name", c.name);
  v.Number("Left", c.left, -kMaxCoordinate, kMaxCoordinate);
  v.Number("Top", c.top, -kMaxCoordinate, kMaxCoordinate);
  v.Number("Width", c.width, 0, kMaxCoordinate);
  v.Number("Height", c.height, 0, kMaxCoordinate);
  v.Object("Frame", c.frame, [](auto& sub, auto& f) { VisitFrame(sub, f); });
  switch (c.cls) {
    case ControlClass::kLabel:
      v.String("Caption", c.caption);
      v.Bool("WordWrap", c.word_wrap);
      VisitTextLook(v, c);
      break;
    case ControlClass::kDBText:
      v.String("DataSet", c.data_set);
      v.String("DataField", c.data_field);
      v.String("DisplayFormat", c.display_format);
      v.Bool("WordWrap", c.word_wrap);
      VisitTextLook(v, c);
      break;
    case ControlClass::kExpr:
      v.String("Expression", c.expression);
      v.String("DisplayFormat", c.display_format);
      v.Bool("WordWrap", c.word_wrap);
      VisitTextLook(v, c);
      break;
    case ControlClass::kSysData:
      v.Enum("Data", c.sys_data, kSysDataNames);
      // A system-data control keeps its prefix text in `caption` but stores it as "Text".
      v.String("Text", c.caption);
      VisitTextLook(v, c);
      break;
    case ControlClass::kShape:
      v.Enum("Shape", c.shape, kShapeNames);
      v.Color("PenColor", c.pen_color);
      v.Number("PenWidth", c.pen_width, 0, kMaxLineWidth);
      v.Enum("BrushStyle", c.brush_style, kBrushNames);
      v.Color("BrushColor", c.brush_color);
      break;
    case ControlClass::kImage:
      v.String("FileName", c.file_name);
      v.Bool("Stretch", c.stretch);
      v.Bool("Center", c.center);
      break;
    case ControlClass::kDBImage:
      v.String("DataSet", c.data_set);
      v.String("DataField", c.data_field);
      v.Bool("Stretch", c.stretch);
      v.Bool("Center", c.center);
      break;
    case ControlClass::kBarcode:
    case ControlClass::kDBBarcode: {
      // The published properties of the barcode controls, in their order.
      auto& b = c.barcode;
      v.Bool("AutoWidth", b.auto_width);
      v.Enum("BarType", b.bar_type, kBarTypeNames);
      v.String("Text", b.text);
      v.String("Prefix", b.prefix);
      v.String("AddOn", b.addon);
      v.Object("Font", b.font, [](auto& sub, auto& f) { VisitFont(sub, f); });
      v.Color("Color", b.color);
      v.Color("fgColor", b.fg_color);
      v.Bool("Transparent", b.transparent);
      v.Enum("Ratio", b.ratio, kRatioNames);
      v.Integer("CharWidth", b.char_width, 0, kMaxCharWidth);
      // Only the data-bound barcode stores its table and field, after CharWidth and with DataField
      // first. A fixed barcode never writes or accepts them.
      if (c.cls == ControlClass::kDBBarcode) {
        v.String("DataField", c.data_field);
        v.String("DataSet", c.data_set);
      }
      // Written only when set, so that layouts without the lock keep their text.
      v.OptionalBool("BlockChange", b.block_change);
      break;
    }
  }
}

// Each value is checked only against its own range. Whether the margins fit the page is checked in
// ReadLayout once the whole layout has been read.
template <typename V, typename P>
void VisitPage(V& v, P& page) {
  v.Number("Width", page.width, kMinPageMm, kMaxPageMm);
  v.Number("Height", page.height, kMinPageMm, kMaxPageMm);
  v.Number("LeftMargin", page.left_margin, 0, kMaxPageMm);
  v.Number("TopMargin", page.top_margin, 0, kMaxPageMm);
  v.Number("RightMargin", page.right_margin, 0, kMaxPageMm);
  v.Number("BottomMargin", page.bottom_margin, 0, kMaxPageMm);
}

template <typename V, typename L>
void VisitLabels(V& v, L& labels) {
  v.Bool("Enabled", labels.enabled);
  v.Number("LabelWidth", labels.label_width, kMinLabelMm, kMaxPageMm);
  v.Number("LabelHeight", labels.label_height, kMinLabelMm, kMaxPageMm);
  v.Integer("Columns", labels.columns, 1, kMaxGrid);
  v.Integer("Rows", labels.rows, 1, kMaxGrid);
  v.Number("ColumnGap", labels.column_gap, 0, kMaxPageMm);
  v.Number("RowGap", labels.row_gap, 0, kMaxPageMm);
  v.Enum("Order", labels.order, kOrderNames);
  v.Integer("FirstLabel", labels.first_label, 1, kMaxFirstLabel);
  v.Integer("LabelCount", labels.label_count, 1, kMaxLabelCount);
}

// ---------------------------------------------------------------------------------------------
// Writing.
// ---------------------------------------------------------------------------------------------

class WriteVisitor {
 public:
  // Has the same member names as ReadVisitor, so the visit templates compile for both. Here the
  // range arguments are ignored, and values are written as held.
  explicit WriteVisitor(json::Writer& w) : w_(w) {}

  void Number(const char* name, double value, double, double) { w_.Number(name, value); }
  void Integer(const char* name, int value, int, int) { w_.Integer(name, value); }
  void Bool(const char* name, bool value) { w_.Bool(name, value); }
  void OptionalBool(const char* name, bool value) {
    if (value) w_.Bool(name, value);
  }
  void String(const char* name, const std::string& value) { w_.String(name, value); }
  // Colours are written as plain integers in the model's 0x00BBGGRR form.
  void Color(const char* name, TColor value) { w_.Integer(name, value); }
  template <typename E, size_t N>
  void Enum(const char* name, E value, const char* const (&names)[N]) {
    const auto index = static_cast<size_t>(value);
    // A value outside the table is written as "". ReadVisitor::Enum then refuses that on reading,
    // since no table holds an empty name.
    w_.String(name, index < N ? names[index] : "");
  }
  template <typename T, typename F>
  void Object(const char* name, const T& value, F visit) {
    w_.BeginObject(name);
    visit(*this, value);
    w_.EndObject();
  }

 private:
  json::Writer& w_;
};

// ---------------------------------------------------------------------------------------------
// Reading.
// ---------------------------------------------------------------------------------------------

const char* KindName(json::Value::Kind kind) {
  // Names a JSON kind for messages of the form "must be X, not Y". The final return covers any
  // kind the switch does not list.
  switch (kind) {
    case json::Value::Kind::kNull:
      return "null";
    case json::Value::Kind::kBool:
      return "true or false";
    case json::Value::Kind::kNumber:
      return "a number";
    case json::Value::Kind::kString:
      return "a text";
    case json::Value::Kind::kArray:
      return "a list";
    case json::Value::Kind::kObject:
      return "an object";
  }
  return "a value";
}

// Reads the members of one JSON object into a struct; every member must be used by a visit.
class ReadVisitor {
 public:
  // `used_` holds one flag per member, in the object's order. `object_` is held by reference, so
  // the parsed value must outlive the visitor. `owner_` names the object in "has no property"
  // messages.
  ReadVisitor(const json::Value& object, std::string owner)
      : object_(object), owner_(std::move(owner)), used_(object.object.size(), false) {}

  // The member `name`, or nullptr; marks it used.
  const json::Value* Take(const char* name) {
    // A linear search that finds only the first member with the key. A repeated key therefore
    // stays unused, and Finish reports it as "has no property".
    for (size_t i = 0; i < object_.object.size(); ++i) {
      if (object_.object[i].key == name) {
        used_[i] = true;
        return &object_.object[i].value;
      }
    }
    return nullptr;
  }

  [[noreturn]] static void Fail(const json::Value& value, const std::string& what) {
    throw LayoutError{value.line, what};
  }

  // Returns the value so that callers can chain .boolean or .string onto it.
  const json::Value& Expect(const json::Value& value, const char* name, json::Value::Kind kind) {
    if (value.kind != kind) {
      Fail(value, std::string("\"") + name + "\" must be " + KindName(kind) + ", not " +
                      KindName(value.kind));
    }
    return value;
  }

  void Number(const char* name, double& out, double low, double high) {
    const json::Value* v = Take(name);
    if (v == nullptr) return;
    Expect(*v, name, json::Value::Kind::kNumber);
    // The test is negated so that a NaN, which compares false with everything, is refused as well.
    if (!(v->number >= low && v->number <= high)) {
      Fail(*v, std::string("\"") + name + "\" must be from " + json::NumberText(low) + " to " +
                   json::NumberText(high) + ", not " + json::NumberText(v->number));
    }
    out = v->number;
  }

  void Integer(const char* name, int& out, int low, int high) {
    const json::Value* v = Take(name);
    if (v == nullptr) return;
    Expect(*v, name, json::Value::Kind::kNumber);
    // For example, "Size": 10.5 fails, and so does 0 when the low bound is 1. After the check the
    // value lies within [low, high], so the cast to int is exact.
    if (!IsWholeNumber(v->number) || v->number < low || v->number > high) {
      Fail(*v, std::string("\"") + name + "\" must be a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high) + ", not " + json::NumberText(v->number));
    }
    out = static_cast<int>(v->number);
  }

  void Bool(const char* name, bool& out) {
    const json::Value* v = Take(name);
    if (v == nullptr) return;
    out = Expect(*v, name, json::Value::Kind::kBool).boolean;
  }

  // Reads exactly like Bool. Being optional matters only to the writer.
  void OptionalBool(const char* name, bool& out) { Bool(name, out); }

  void String(const char* name, std::string& out) {
    const json::Value* v = Take(name);
    if (v == nullptr) return;
    out = Expect(*v, name, json::Value::Kind::kString).string;
  }

  void Color(const char* name, TColor& out) {
    const json::Value* v = Take(name);
    if (v == nullptr) return;
    Expect(*v, name, json::Value::Kind::kNumber);
    // Keeps the top byte zero: 0xFFFFFF (16777215) is the largest value accepted.
    if (!IsWholeNumber(v->number) || v->number < 0 || v->number > 0xFFFFFF) {
      Fail(*v, std::string("\"") + name +
                   "\" must be a colour from 0 to 16777215 (0x00BBGGRR), not " +
                   json::NumberText(v->number));
    }
    out = static_cast<TColor>(v->number);
  }

  template <typename E, size_t N>
  void Enum(const char* name, E& out, const char* const (&names)[N]) {
    const json::Value* v = Take(name);
    if (v == nullptr) return;
    Expect(*v, name, json::Value::Kind::kString);
    // The match is exact and case-sensitive, and the position of the match becomes the enum value.
    // An unknown name gets a message listing every choice, e.g. "\"Shape\" must be qrsRectangle,
    // qrsCircle, qrsHorLine or qrsVertLine, not \"x\"".
    for (size_t i = 0; i < N; ++i) {
      if (v->string == names[i]) {
        out = static_cast<E>(i);
        return;
      }
    }
    Fail(*v, std::string("\"") + name + "\" must be " + NameList(names, N) + ", not " +
                 json::Quote(v->string));
  }

  template <typename T, typename F>
  void Object(const char* name, T& out, F visit) {
    const json::Value* v = Take(name);
    if (v == nullptr) return;
    Expect(*v, name, json::Value::Kind::kObject);
    ReadVisitor sub(*v, "\"" + std::string(name) + "\"");
    visit(sub, out);
    sub.Finish();
  }

  // Refuses members no visit asked for.
  void Finish() const {
    // Only the first unused member, in the object's order, is reported, with its own line.
    for (size_t i = 0; i < used_.size(); ++i) {
      if (!used_[i]) {
        throw LayoutError{object_.object[i].line,
                          owner_ + " has no property " + json::Quote(object_.object[i].key)};
      }
    }
  }

 private:
  const json::Value& object_;
  std::string owner_;
  std::vector<bool> used_;
};

// "Class" is required. It must be one of the design class names or one of the two run-time
// aliases, and the message for an unknown class lists every design name.
ControlClass ReadClass(ReadVisitor& r, const json::Value& object) {
  const json::Value* v = r.Take("Class");
  if (v == nullptr) throw LayoutError{object.line, "a control has no \"Class\""};
  r.Expect(*v, "Class", json::Value::Kind::kString);
  for (size_t i = 0; i < std::size(kClassNames); ++i) {
    if (v->string == kClassNames[i]) return static_cast<ControlClass>(i);
  }
  // The run-time classes of the barcode controls name the same controls.
  if (v->string == "TBarCode") return ControlClass::kBarcode;
  if (v->string == "TDBBarCode") return ControlClass::kDBBarcode;
  throw LayoutError{v->line, "unknown control class " + json::Quote(v->string) +
                                 " (known: " + NameList(kClassNames, std::size(kClassNames)) + ")"};
}

// The class is read before any property so that NewControl's defaults (80 by 60 for a barcode)
// apply to an absent Width or Height. The second visitor is named after the class, so messages
// read "TQRShape has no property …". It takes "Class" again so that its Finish does not refuse
// that member. An alias such as "TBarCode" gets the design name in messages and is written back
// under that name.
Control ReadControl(const json::Value& value) {
  if (value.kind != json::Value::Kind::kObject) {
    throw LayoutError{value.line,
                      "a control must be an object, not " + std::string(KindName(value.kind))};
  }
  ReadVisitor r(value, "a control");
  Control control = NewControl(ReadClass(r, value));
  ReadVisitor props(value, kClassNames[static_cast<size_t>(control.cls)]);
  props.Take("Class");
  VisitControl(props, control);
  props.Finish();
  return control;
}

Band ReadBand(const json::Value& value) {
  if (value.kind != json::Value::Kind::kObject) {
    throw LayoutError{value.line,
                      "a band must be an object, not " + std::string(KindName(value.kind))};
  }
  ReadVisitor r(value, "a band");
  Band band;
  // Take only tests that BandType is present. The Enum call finds the member again and checks it,
  // and marking it used twice does no harm. An absent Height keeps the default of 40.
  if (r.Take("BandType") == nullptr) throw LayoutError{value.line, "a band has no \"BandType\""};
  r.Enum("BandType", band.type, kBandNames);
  r.Number("Height", band.height, 0, kMaxCoordinate);
  if (const json::Value* controls = r.Take("Controls")) {
    r.Expect(*controls, "Controls", json::Value::Kind::kArray);
    // The count is checked before any control is read.
    if (controls->array.size() > kMaxControlsPerBand) {
      throw LayoutError{controls->line, "a band holds more than " +
                                            std::to_string(kMaxControlsPerBand) + " controls"};
    }
    for (const json::Value& c : controls->array)
      band.controls.push_back(ReadControl(c));
  }
  r.Finish();
  return band;
}

// What a file that is not one of our layouts looks like, for a message that helps.
std::string ForeignFileHint(std::string_view text) {
  // The binary stream signature is checked on the raw first bytes. After that, a UTF-8 byte order
  // mark and leading whitespace are skipped before the text form ("object " in either case), an
  // empty file and the opening '{' are checked. The function returns "" when the text may be a
  // layout.
  if (text.substr(0, 4) == "TPF0") {
    return "a report stream of another report designer (binary form data), not a ROTULAN "
           "layout";
  }
  size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
    ++at;
  }
  if (text.substr(at, 7) == "object " || text.substr(at, 7) == "OBJECT ") {
    return "a report stream of another report designer (form text), not a ROTULAN layout";
  }
  // A file holding only a byte order mark and whitespace also counts as empty.
  if (at >= text.size()) return "the file is empty";
  if (text[at] != '{') return "not a ROTULAN layout (a layout starts with '{')";
  return "";
}

// Counts newlines before `offset`, starting from 1, and stops at the end of the text if `offset`
// lies past it.
int LineAt(std::string_view text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
    line += text[i] == '\n';
  return line;
}

Layout ReadLayout(std::string_view text) {
  if (const std::string hint = ForeignFileHint(text); !hint.empty()) {
    size_t at = 0;
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n' || text[at] == ' '))
      ++at;
    throw LayoutError{LineAt(text, at), hint};
  }
  json::Value root;
  try {
    // The parse error is rethrown as a LayoutError so that every failure reaches ParseLayout in
    // the same form.
    root = json::Parse(text, "the layout");
  } catch (const json::ParseError& e) {
    throw LayoutError{e.line(), e.what()};
  }
  if (root.kind != json::Value::Kind::kObject) {
    throw LayoutError{root.line, "not a ROTULAN layout (a layout is an object)"};
  }
  ReadVisitor r(root, "the layout");
  const json::Value* format = r.Take("Format");
  // The tag must be present, must be a string and must match. The message points at the "Format"
  // member when there is one, otherwise at the root object.
  if (format == nullptr || format->kind != json::Value::Kind::kString ||
      format->string != kLayoutFormatTag) {
    throw LayoutError{
        format != nullptr ? format->line : root.line,
        std::string("not a ROTULAN layout (it lacks \"Format\": \"") + kLayoutFormatTag + "\")"};
  }
  Layout layout;
  // "Version" is optional, and when absent the layout keeps kLayoutVersion. A layout newer than
  // this program is refused: with kLayoutVersion 1, "Version": 2 fails.
  if (const json::Value* version = r.Take("Version")) {
    r.Expect(*version, "Version", json::Value::Kind::kNumber);
    if (!IsWholeNumber(version->number) || version->number < 1) {
      throw LayoutError{version->line, "\"Version\" must be a whole number from 1"};
    }
    if (version->number > kLayoutVersion) {
      throw LayoutError{version->line,
                        "the layout was written by a newer version of the program (layout "
                        "version " +
                            json::NumberText(version->number) +
                            "; this program reads "
                            "up to " +
                            std::to_string(kLayoutVersion) + ")"};
    }
    layout.version = static_cast<int>(version->number);
  }
  // Members are found by name, so their order in the file does not matter when reading.
  r.String("Title", layout.title);
  r.String("DataSet", layout.data_set);
  r.Bool("PrintIfEmpty", layout.print_if_empty);
  r.Object("Page", layout.page, [](auto& sub, auto& p) { VisitPage(sub, p); });
  r.Object("LabelSettings", layout.labels, [](auto& sub, auto& l) { VisitLabels(sub, l); });
  if (const json::Value* bands = r.Take("Bands")) {
    r.Expect(*bands, "Bands", json::Value::Kind::kArray);
    for (const json::Value& b : bands->array) {
      Band band = ReadBand(b);
      // A second band of any type is refused, since FindBand would only ever return the first. For
      // example, two rbDetail bands fail at the second one's line.
      if (layout.FindBand(band.type) != nullptr) {
        throw LayoutError{b.line, std::string("a second ") +
                                      kBandNames[static_cast<size_t>(band.type)] +
                                      " band (a layout has one band of each type)"};
      }
      layout.bands.push_back(std::move(band));
    }
  }
  // Unknown top-level members, typos included, are reported before the margin check.
  r.Finish();
  const PageSetup& page = layout.page;
  // An equal sum is refused as well: a width of 210 with margins of 10 and 200 fails. The line is
  // that of the "Page" member when the file has one, otherwise the root's.
  if (page.left_margin + page.right_margin >= page.width ||
      page.top_margin + page.bottom_margin >= page.height) {
    int line = root.line;
    for (const json::Member& member : root.object) {
      if (member.key == "Page") line = member.value.line;
    }
    throw LayoutError{line, "the page margins leave no room to print"};
  }
  return layout;
}

}  // namespace

// Returns the first band of the type. ReadLayout keeps at most one band per type.
const Band* Layout::FindBand(BandType type) const {
  for (const Band& band : bands) {
    if (band.type == type) return &band;
  }
  return nullptr;
}

// Shapes and images get 65 by 65. The other text classes keep Control's 80 by 20.
Control NewControl(ControlClass cls) {
  Control control;
  control.cls = cls;
  if (cls == ControlClass::kBarcode || cls == ControlClass::kDBBarcode) {
    control.width = 80;
    control.height = 60;
  } else if (cls == ControlClass::kShape || cls == ControlClass::kImage ||
             cls == ControlClass::kDBImage) {
    control.width = 65;
    control.height = 65;
  }
  return control;
}

// Returns "" for a value outside the table.
const char* ControlClassName(ControlClass cls) {
  const auto index = static_cast<size_t>(cls);
  return index < std::size(kClassNames) ? kClassNames[index] : "";
}

bool ParseLayout(std::string_view text, const std::string& file_name, Layout* layout,
                 std::string* error) {
  try {
    *layout = ReadLayout(text);
    return true;
  } catch (const LayoutError& e) {
    *error = file_name + ", line " + std::to_string(e.line) + ": " + e.what;
    return false;
  }
}

// The top-level members go straight through the writer, in the order ReadLayout knows them. It
// always writes kLayoutVersion, whatever `layout.version` holds, and always writes "Bands" and
// each band's "Controls", even when they are empty. "Class" is written before VisitControl so that
// it leads each control.
std::string FormatLayout(const Layout& layout) {
  json::Writer w;
  WriteVisitor v(w);
  w.BeginObject();
  w.String("Format", kLayoutFormatTag);
  w.Integer("Version", kLayoutVersion);
  w.String("Title", layout.title);
  w.String("DataSet", layout.data_set);
  w.Bool("PrintIfEmpty", layout.print_if_empty);
  v.Object("Page", layout.page, [](auto& sub, const auto& p) { VisitPage(sub, p); });
  v.Object("LabelSettings", layout.labels, [](auto& sub, const auto& l) { VisitLabels(sub, l); });
  w.BeginArray("Bands");
  for (const Band& band : layout.bands) {
    w.BeginObject();
    v.Enum("BandType", band.type, kBandNames);
    w.Number("Height", band.height);
    w.BeginArray("Controls");
    for (const Control& control : band.controls) {
      w.BeginObject();
      w.String("Class", ControlClassName(control.cls));
      VisitControl(v, control);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return w.text();
}

// The read is capped at json::kMaxText, and an error from ReadWholeFile is passed on unchanged.
// The path serves as the file name in messages.
bool LoadLayoutFile(const std::string& path, Layout* layout, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, json::kMaxText, &text, error)) return false;
  return ParseLayout(text, path, layout, error);
}

// The layout is formatted in full before the file is replaced, and any error text comes from
// ReplaceFileContents.
bool SaveLayoutFile(const std::string& path, const Layout& layout, std::string* error) {
  return ReplaceFileContents(path, FormatLayout(layout), error);
}

}  // namespace rotu::report
