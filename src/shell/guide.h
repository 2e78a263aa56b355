#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rotu::shell {

// The user guide: Markdown pages in a folder "manual", one page per window plus the pages of
// the common tasks, with the pictures of the windows in its "screenshots" folder (in the source
// tree the pictures live beside the guide, in docs/screenshots, and the pages link them as
// "../screenshots/NAME.png").

// The guide's first page, its table of contents.
inline constexpr std::string_view kGuideIndex = "indice.md";

// A window (by its object name) and the page of the guide that explains it.
struct GuidePage {
  const char* window;
  const char* page;
};
// Every window of the program with its page.
const std::vector<GuidePage>& GuidePages();
// The page of a window; the guide's first page for a window the guide does not know.
std::string GuidePageFor(std::string_view window);

// The folders where the guide of a program in `program_folder` is looked for, in order: a
// "manual" folder beside the program (a portable folder, and the build folder), then the
// installed guide, <prefix>/share/rotulan/manual beside <prefix>/bin.
std::vector<std::string> GuideFolders(const std::string& program_folder);
// The first of those folders that holds the guide's first page; "" when none does.
std::string FindGuideFolder(const std::string& program_folder);

// The file of a picture a page asks for: `wanted` (the link resolved against the page) when it
// exists, else the picture of that name in the guide's own "screenshots" folder (an installed
// or portable guide keeps its pictures inside it); "" when there is none.
std::string GuidePicture(const std::string& guide_folder, const std::string& wanted);

}  // namespace rotu::shell
