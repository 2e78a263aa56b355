#pragma once

// Re-pointing a layout at another table by rewriting the component names inside the layout file.
// The report list does this before it edits, previews or prints a layout, so that one layout
// prints the whole POS table, its label work table or the purchase module's reports file (the
// shell's report list says which names become which).

#include <string>
#include <utility>
#include <vector>

namespace rotu::report {

// (old name, new name) pairs, applied in order.
using RenamePairs = std::vector<std::pair<std::string, std::string>>;

// Applies the pairs to `text`: for each pair in order, while the old name occurs anywhere in the
// text (case-sensitive, also inside a longer word), its first occurrence is replaced by the new
// name. A pair whose new name contains its old name would never finish and is refused (false,
// text unchanged); so is an empty old name.
bool RewriteText(std::string* text, const RenamePairs& pairs, std::string* error);

// Rewrites a layout file: reads it as lines (ended by CR LF, LF or CR), applies the pairs to the
// text, and writes it back as lines each ended by CR LF. The new text replaces the file only when
// it differs, and only once it is completely written (through a temporary file beside it), so a
// failure leaves the layout as it was. False with a message naming the file on failure.
bool RewriteLayoutFile(const std::string& path, const RenamePairs& pairs, std::string* error);

}  // namespace rotu::report
