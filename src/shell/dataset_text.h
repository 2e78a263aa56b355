#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/dataset/field_value.h"

namespace rotu::engine {
class Engine;
}

namespace rotu::shell {

// Texts a view shows of a dataset: a field's value in a grid cell, the record-number label.

// A value as a grid cell shows it (UTF-8), from the record buffer's form of a field of type
// `type` with `decimals` decimals: C right-trimmed and decoded from the engine's ANSI code page;
// N and F with the field's decimals and the regional decimal separator; D in the engine's date
// format (blank for no date); L "True" or "False"; M "(MEMO)" when the record has a memo and
// "(memo)" when it has none.
std::string FieldDisplayText(const engine::Engine& engine, char type, int decimals,
                             const dataset::FieldValue& value);

// Whether a grid shows the type's values right-aligned (numbers).
inline bool RightAligned(char type) {
  return type == 'N' || type == 'F';
}

// The record-number label's default format, and its caption: `format` filled with the record
// number and the record count (its "%d"s, in that order) while the label follows an open
// dataset showing a record, with 0 and 0 otherwise. A blank format is the default.
inline constexpr std::string_view kRecNoDefaultFormat = "%d : %d";
std::string RecNoCaption(std::string_view format, bool linked, int32_t recno, int32_t count);

}  // namespace rotu::shell
