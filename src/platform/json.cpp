/*
 * Reads JSON text into a tree of Value nodes, each tagged with the line it starts on, and writes
 * JSON back out. Parse builds a new Parser for each call. Its recursive descent starts in
 * ParseValue, which looks at the first character and hands off to ParseObject, ParseArray,
 * ParseString or ParseNumber. All of them advance one shared position and line counter and throw
 * ParseError at the first fault. Writer appends text directly and keeps a stack of flags that
 * tells each Key call whether a comma is due and how deep to indent, so every Begin call must be
 * matched by an End call.
 */
#include "platform/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/text.h"

namespace rotu::platform::json {
namespace {

// Holds the cursor state for one parse. pos_, line_ and values_ start fresh in each instance, and
// Parse uses each instance for exactly one ParseDocument call.
class Parser {
 public:
  Parser(std::string_view text, std::string_view what) : text_(text), what_(what) {}

  // Checks the size limit before reading anything and skips a byte-order mark only at offset 0.
  // After the single top-level value, only blanks may remain. Since kMaxText is 8u << 20, shifting
  // it by 20 gives the 8 shown in the message.
  Value ParseDocument() {
    if (text_.size() > kMaxText) {
      throw ParseError(1, "the file is larger than " + std::to_string(kMaxText >> 20) + " MB");
    }
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    SkipBlanks();
    Value value = ParseValue(0);
    SkipBlanks();
    if (pos_ < text_.size()) Fail("unexpected " + Describe() + " after the end of " + what_);
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw ParseError(line_, what); }

  // What stands at the current position, for messages.
  std::string Describe() const {
    if (pos_ >= text_.size()) return "end of file";
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    // Only printable ASCII other than the space is shown quoted. A space, a tab or any byte of a
    // UTF-8 sequence is shown in hexadecimal, so a tab reads "byte 0x09".
    if (c >= 0x21 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
    return buf;
  }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Newlines are counted only here. ParseString refuses raw line breaks, so line_ changes
      // nowhere else, and Fail always reports the line of the offending character.
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  // Matches the literal without looking at what follows. For "trueX", "true" is consumed and the
  // stray 'X' is then reported by the caller's next check.
  bool Consume(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  Value ParseValue(int depth) {
    // Depth is checked before the counter. The counter covers every value at every depth, members
    // and elements included. Either limit stops a damaged file before recursion or allocation can
    // grow without bound.
    if (depth > kMaxDepth)
      Fail(what_ + " is nested more than " + std::to_string(kMaxDepth) + " levels deep");
    if (++values_ > kMaxValues) {
      Fail(what_ + " holds more than " + std::to_string(kMaxValues) + " values");
    }
    Value value;
    // The line is taken before any content is consumed, so an object's line is the line of its
    // '{'.
    value.line = line_;
    if (pos_ >= text_.size()) Fail("unexpected end of file: a value is missing");
    const char c = text_[pos_];
    if (c == '{') {
      value.kind = Value::Kind::kObject;
      ParseObject(value, depth);
    } else if (c == '[') {
      value.kind = Value::Kind::kArray;
      ParseArray(value, depth);
    } else if (c == '"') {
      value.kind = Value::Kind::kString;
      value.string = ParseString();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.kind = Value::Kind::kNumber;
      value.number = ParseNumber();
    } else if (Consume("true")) {
      value.kind = Value::Kind::kBool;
      value.boolean = true;
    } else if (Consume("false")) {
      // boolean keeps its default of false.
      value.kind = Value::Kind::kBool;
    } else if (Consume("null")) {
      value.kind = Value::Kind::kNull;
    } else {
      Fail("expected a value, found " + Describe());
    }
    return value;
  }

  void ParseObject(Value& value, int depth) {
    ++pos_;  // {
    // Repeats are detected only within this one object; the same key may appear again in a sibling
    // or nested object.
    std::unordered_set<std::string> keys;
    SkipBlanks();
    // The empty object is handled before the loop. Inside the loop, "{,}" or a trailing comma as
    // in {"a":1,} fails with the property-name message.
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return;
    }
    for (;;) {
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != '"') {
        Fail("expected a property name in double quotes, found " + Describe());
      }
      // Taken before ParseString and SkipBlanks, so the member's line is its key's line even when
      // the value starts on a later line.
      const int key_line = line_;
      std::string key = ParseString();
      if (!keys.insert(key).second) Fail("the property \"" + key + "\" appears twice");
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ':') {
        Fail("expected ':' after \"" + key + "\", found " + Describe());
      }
      ++pos_;
      SkipBlanks();
      Member member;
      member.key = std::move(key);
      member.line = key_line;
      member.value = ParseValue(depth + 1);
      value.object.push_back(std::move(member));
      SkipBlanks();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return;
      }
      Fail("expected ',' or '}' after a property, found " + Describe());
    }
  }

  void ParseArray(Value& value, int depth) {
    ++pos_;  // [
    SkipBlanks();
    // A trailing comma such as [1,] fails in the next ParseValue with "expected a value, found
    // ']'".
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return;
    }
    for (;;) {
      SkipBlanks();
      value.array.push_back(ParseValue(depth + 1));
      SkipBlanks();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return;
      }
      Fail("expected ',' or ']' in a list, found " + Describe());
    }
  }

  uint32_t Hex4() {
    // Consumes exactly four hexadecimal digits of either case; "00e9" gives 0xE9.
    if (pos_ + 4 > text_.size()) Fail("a \\u escape needs four hexadecimal digits");
    uint32_t cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      cp <<= 4;
      if (h >= '0' && h <= '9') {
        cp |= static_cast<uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        cp |= static_cast<uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        cp |= static_cast<uint32_t>(h - 'A' + 10);
      } else {
        Fail("a \\u escape needs four hexadecimal digits");
      }
    }
    return cp;
  }

  // One UTF-8 sequence starting at pos_, checked (no overlong forms, no surrogates).
  void CopyUtf8(std::string& out) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text_[i]); };
    const unsigned char lead = byte(pos_);
    int extra = 0;
    uint32_t cp = 0;
    // Lead bytes 0x80 to 0xC1 and above 0xF4 are refused here. This excludes stray continuation
    // bytes, two-byte overlong forms and anything past U+10FFFF in the lead byte. The longer
    // overlong forms and surrogates are caught after decoding.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      Fail("the text is not UTF-8 (" + Describe() + ")");
    }
    // The lead byte plus extra continuation bytes must all lie inside the text, so pos_ + extra
    // must be below its size.
    if (pos_ + static_cast<size_t>(extra) >= text_.size()) {
      Fail("the text is not UTF-8 (a character is cut off)");
    }
    for (int i = 1; i <= extra; ++i) {
      const unsigned char b = byte(pos_ + static_cast<size_t>(i));
      if ((b & 0xC0) != 0x80) Fail("the text is not UTF-8 (" + Describe() + ")");
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      Fail("the text is not UTF-8 (" + Describe() + ")");
    }
    // The checked bytes are copied as they stand rather than re-encoded.
    out.append(text_.substr(pos_, static_cast<size_t>(extra) + 1));
    pos_ += static_cast<size_t>(extra) + 1;
  }

  std::string ParseString() {
    ++pos_;  // "
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) Fail("a text in double quotes is not closed");
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c == '\n' || c == '\r') Fail("a text in double quotes is not closed on its line");
      if (static_cast<unsigned char>(c) < 0x20) Fail("a control character inside a text");
      if (c == '\\') {
        if (pos_ + 1 >= text_.size()) Fail("a text in double quotes is not closed");
        const char e = text_[pos_ + 1];
        pos_ += 2;
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            uint32_t cp = Hex4();
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (!Consume("\\u")) Fail("a \\u escape of a surrogate pair is incomplete");
              const uint32_t low = Hex4();
              if (low < 0xDC00 || low > 0xDFFF) Fail("a \\u escape of a surrogate pair is wrong");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
              Fail("a \\u escape of a surrogate pair is wrong");
            }
            platform::AppendUtf8(out, cp);
            break;
          }
          default:
            Fail(std::string("unknown escape \\") + e);
        }
        continue;
      }
      // Bytes from 0x80 up start a multi-byte sequence, which CopyUtf8 validates and consumes
      // whole.
      if (static_cast<unsigned char>(c) >= 0x80) {
        CopyUtf8(out);
        continue;
      }
      out += c;
      ++pos_;
    }
  }

  double ParseNumber() {
    const size_t start = pos_;
    // std::from_chars accepts a leading '-', so start keeps it inside the span converted below.
    if (text_[pos_] == '-') ++pos_;
    const auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
        ++pos_;
      return pos_ - from;
    };
    const size_t int_start = pos_;
    if (digits() == 0) Fail("a number has no digits");
    // "0" and "0.5" pass and "012" fails; a lone "-" already fails at the digits() call above.
    if (text_[int_start] == '0' && pos_ - int_start > 1) Fail("a number starts with 0");
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) Fail("a number has no digits after its decimal point");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) Fail("a number has no digits in its exponent");
    }
    double value = 0;
    // Only the span validated above is converted, so from_chars sees nothing but JSON number
    // syntax. "1e400" is reported as out of range instead of becoming an infinity.
    const auto result = std::from_chars(text_.data() + start, text_.data() + pos_, value);
    if (result.ec != std::errc() || !std::isfinite(value)) Fail("a number is out of range");
    return value;
  }

  std::string_view text_;
  std::string what_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t values_ = 0;
};

}  // namespace

Value Parse(std::string_view text, std::string_view what) {
  // The temporary Parser only refers to `text`, so the text needs to outlive this call only.
  return Parser(text, what).ParseDocument();
}

const Value* Value::Find(std::string_view key) const {
  // A linear search that returns the first match. Parse refuses duplicate keys, so for parsed
  // values that match is the only one.
  for (const Member& member : object) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

const Value& Value::at(std::string_view key) const {
  const Value* value = Find(key);
  if (value == nullptr) throw std::out_of_range("no member \"" + std::string(key) + "\"");
  return *value;
}

std::string Quote(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned char>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string NumberText(double value) {
  // JSON cannot hold NaN or the infinities, so they are written as 0. std::to_chars without a
  // format gives the shortest text that reads back as the same double.
  if (!std::isfinite(value)) return "0";
  if (value == 0) return "0";  // also -0
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

void Writer::Key(std::string_view key) {
  // Outside any container there is no separator. Inside one, every member after the first gets a
  // comma, then a new line indented two blanks per open level. An empty key writes no name, which
  // is how array elements are written.
  if (!has_member_.empty()) {
    if (has_member_.back()) text_ += ',';
    has_member_.back() = true;
    text_ += "\r\n";
    text_.append(2 * has_member_.size(), ' ');
  }
  if (!key.empty()) {
    text_ += Quote(key);
    text_ += ": ";
  }
}

// Needs a matching Begin call, because back() and pop_back() on an empty stack are undefined.
// BeginObject(); Integer("a", 1); EndObject() produces "{", CR LF, two blanks, "\"a\": 1", CR LF,
// "}", CR LF.
void Writer::Close(char bracket) {
  const bool had = has_member_.back();
  has_member_.pop_back();
  if (had) {
    text_ += "\r\n";
    text_.append(2 * has_member_.size(), ' ');
  }
  text_ += bracket;
  // Only the outermost container's close ends the text with a line break.
  if (has_member_.empty()) text_ += "\r\n";
}

// The default empty key serves the top-level object, which has no name.
void Writer::BeginObject(std::string_view key) {
  Key(key);
  text_ += '{';
  has_member_.push_back(false);
}

void Writer::EndObject() {
  Close('}');
}

void Writer::BeginArray(std::string_view key) {
  Key(key);
  text_ += '[';
  has_member_.push_back(false);
}

void Writer::EndArray() {
  Close(']');
}

void Writer::String(std::string_view key, std::string_view value) {
  Key(key);
  text_ += Quote(value);
}

void Writer::Number(std::string_view key, double value) {
  Key(key);
  text_ += NumberText(value);
}

void Writer::Integer(std::string_view key, int64_t value) {
  Key(key);
  // std::to_string keeps every digit of integers beyond 2^53, which a double passed to Number
  // would round.
  text_ += std::to_string(value);
}

void Writer::Bool(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
}

}  // namespace rotu::platform::json
