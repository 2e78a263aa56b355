/*
 * Steps the 100-character progress bar and fills message format strings with text or number
 * arguments.
 */
#include "engine/table/messages.h"

namespace rotu::engine {

Progress100::Progress100(std::unique_ptr<ProgressView> view)
    : view_(std::move(view)), bar_(100, '|') {}

void Progress100::Step() {
  if (!bar_.empty()) {
    bar_.erase(0, 1);
  } else {
    // Only a step taken on an empty bar refills it: the 100th step shows an empty bar, the 101st a
    // full one.
    bar_.assign(100, '|');
  }
  if (view_) view_->ShowText(bar_);
}

std::string FormatMessage(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const char conversion = format[i + 1];
    if (conversion == '%') {
      out += '%';
      ++i;
    } else if ((conversion == 's' || conversion == 'd') && next < args.size()) {
      const FormatArg& arg = args[next++];
      if (const auto* text = std::get_if<std::string>(&arg)) {
        out += *text;
      } else {
        out += std::to_string(std::get<int64_t>(arg));
      }
      ++i;
    } else {
      // Only the '%' is copied here; the following character is copied by the next iteration.
      out += c;
    }
  }
  return out;
}

}  // namespace rotu::engine
