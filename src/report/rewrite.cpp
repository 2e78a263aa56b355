#include "report/rewrite.h"

#include <string_view>

#include "platform/json.h"
#include "report/files.h"

namespace rotu::report {

namespace json = platform::json;

bool RewriteText(std::string* text, const RenamePairs& pairs, std::string* error) {
  for (const auto& [old_name, new_name] : pairs) {
    if (old_name.empty() || new_name.find(old_name) != std::string::npos) {
      *error = "the name " + json::Quote(old_name) + " cannot be replaced by " +
               json::Quote(new_name) + ": the replacement would never end";
      return false;
    }
  }
  for (const auto& [old_name, new_name] : pairs) {
    // Replacing the first occurrence again and again: a new occurrence can only start where the
    // last replacement could have completed one, so the search resumes just before it instead
    // of at the start of the text.
    size_t from = 0;
    for (;;) {
      const size_t at = text->find(old_name, from);
      if (at == std::string::npos) break;
      text->replace(at, old_name.size(), new_name);
      from = at + 1 >= old_name.size() ? at + 1 - old_name.size() : 0;
    }
  }
  return true;
}

bool RewriteLayoutFile(const std::string& path, const RenamePairs& pairs, std::string* error) {
  std::string original;
  if (!ReadWholeFile(path, json::kMaxText, &original, error)) return false;
  // The text as lines, each ended by CR LF.
  std::string text;
  text.reserve(original.size() + original.size() / 16);
  size_t start = 0;
  while (start < original.size()) {
    size_t end = original.find_first_of("\r\n", start);
    if (end == std::string::npos) end = original.size();
    text.append(original, start, end - start);
    text += "\r\n";
    if (end < original.size() && original[end] == '\r' && end + 1 < original.size() &&
        original[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  if (!RewriteText(&text, pairs, error)) {
    *error = path + ": " + *error;
    return false;
  }
  if (text == original) return true;
  return ReplaceFileContents(path, text, error);
}

}  // namespace rotu::report
