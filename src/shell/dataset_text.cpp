/*
 * Turns a dataset field's stored value into the text a grid cell shows, and fills the
 * record-number caption from a message format.
 */
#include "shell/dataset_text.h"

#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/messages.h"
#include "platform/codepage.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace rotu::shell {

std::string FieldDisplayText(const engine::Engine& engine, char type, int decimals,
                             const dataset::FieldValue& value) {
  using Kind = dataset::FieldValue::Kind;
  switch (type) {
    case 'C':
      return value.kind() == Kind::kText
                 ? platform::ToUtf8(engine.codepages().ansi(), platform::TrimRight(value.text()))
                 : std::string();
    case 'N':
    case 'F': {
      // An integer value with no decimals is printed as is. Any other value goes through a double,
      // and negative decimals count as 0.
      if (value.kind() == Kind::kInteger && decimals <= 0) return std::to_string(value.integer());
      std::string text = platform::FixedText(value.ToDouble(), decimals > 0 ? decimals : 0);
      // Shown to the user: the decimal separator of the regional settings.
      for (char& c : text) {
        // Every '.' in the fixed-point text becomes the regional separator; with ',' as separator,
        // "12.50" shows as "12,50".
        if (c == '.') c = engine.settings.dates.decimal_separator;
      }
      return text;
    }
    case 'D':
      return value.kind() == Kind::kDate
                 ? engine::JulianToDtoc(engine.settings.dates, value.julian())
                 : std::string();
    case 'L':
      // Any value that is not a true boolean, including one of another kind, shows "False".
      return value.kind() == Kind::kBool && value.boolean() ? "True" : "False";
    default:  // M, with the memo block number
      // The default branch covers every type not listed above, not only M.
      return value.kind() == Kind::kInteger && value.integer() != 0 ? "(MEMO)" : "(memo)";
  }
}

std::string RecNoCaption(std::string_view format, bool linked, int32_t recno, int32_t count) {
  const std::string_view used = platform::Trim(format).empty() ? kRecNoDefaultFormat : format;
  // When the label is unlinked or no record is shown (recno -1), both numbers become 0, so the
  // default format gives "0 : 0".
  if (!linked || recno == -1) recno = count = 0;
  return engine::FormatMessage(used, {int64_t{recno}, int64_t{count}});
}

}  // namespace rotu::shell
