#pragma once

#include <string>
#include <string_view>

namespace rotu::cli {

// A JSON string literal (quotes included) for UTF-8 text; control characters are escaped.
std::string JsonString(std::string_view utf8);

}  // namespace rotu::cli
