#pragma once

// JSON text (layout files, the expected files of tests): a reader that remembers the line of
// every value, so that a message about a file can name the line it comes from, and a writer that
// puts one property per line.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rotu::platform::json {

// A syntax error: `line` is 1-based.
class ParseError : public std::runtime_error {
 public:
  ParseError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

struct Member;

struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  int line = 0;  // where the value starts
  bool boolean = false;
  double number = 0;
  std::string string;  // UTF-8
  std::vector<Value> array;
  std::vector<Member> object;  // in the order written

  // The member named `key` of an object, or nullptr (also when this is not an object).
  const Value* Find(std::string_view key) const;
  // The member named `key`; throws std::out_of_range naming it when there is none.
  const Value& at(std::string_view key) const;
};

struct Member {
  std::string key;
  int line = 0;  // of the key
  Value value;
};

// Limits that keep a damaged or hostile file from exhausting the stack or the memory: a layout
// of a thousand controls is some 1.5 MB and 60,000 values.
inline constexpr int kMaxDepth = 32;
inline constexpr size_t kMaxText = 8u << 20;
inline constexpr size_t kMaxValues = 1000000;

// Parses one JSON text: UTF-8 (an initial byte-order mark is skipped), surrounding blanks
// allowed, nothing after the value. Duplicate keys are refused, and so are texts beyond the
// limits above. Throws ParseError; `what` names the text in its messages ("the layout is nested
// more than 32 levels deep").
Value Parse(std::string_view text, std::string_view what = "the text");

// Writes JSON text with two blanks of indentation per level, one member or element per line,
// lines ended by CR LF.
class Writer {
 public:
  void BeginObject(std::string_view key = {});
  void EndObject();
  void BeginArray(std::string_view key);
  void EndArray();
  void String(std::string_view key, std::string_view value);
  void Number(std::string_view key, double value);
  void Integer(std::string_view key, int64_t value);
  void Bool(std::string_view key, bool value);

  const std::string& text() const { return text_; }

 private:
  void Key(std::string_view key);
  void Close(char bracket);

  std::string text_;
  // Per open container: whether it has had a member yet.
  std::vector<bool> has_member_;
};

// A JSON string literal, quotes included.
std::string Quote(std::string_view utf8);
// The shortest decimal text that reads back as the same double ("12.5", "3", "1e+100").
std::string NumberText(double value);

}  // namespace rotu::platform::json
