/*
 * Decides where the program keeps its user data and prepares that folder. FindApplicationFolder
 * picks the per-user folder when the program runs from an installed layout or from a folder it
 * cannot write. Otherwise it runs portable from its own folder. PrepareApplicationFolder then
 * creates the user folder's Reportes and copies in the shipped sample reports the user lacks.
 */
#include "shell/app_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/program.h"

namespace rotu::shell {
namespace {

namespace fs = std::filesystem;

std::string WithSeparator(std::string folder) {
  // An empty folder becomes the root; any other folder gets a trailing separator when it lacks
  // one.
  if (folder.empty()) return "/";
  return platform::IsPathSeparator(folder.back()) ? folder : platform::JoinPath(folder, "");
}

// $XDG_DATA_HOME/rotulan/, or ~/.local/share/rotulan/; on Windows the user's application data
// folder (%APPDATA%\rotulan\).
std::string UserFolder() {
#ifdef _WIN32
  const char* app_data = std::getenv("APPDATA");
  if (app_data != nullptr && platform::IsAbsolutePath(app_data)) {
    return WithSeparator(platform::JoinPath(app_data, "rotulan"));
  }
#endif
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') {
    return WithSeparator(platform::JoinPath(data_home, "rotulan"));
  }
  const char* home = std::getenv("HOME");
  // Example: HOME=/home/user gives /home/user/.local/share/rotulan/; without HOME, it gives
  // /tmp/.local/share/rotulan/.
  return WithSeparator(platform::JoinPath(
      platform::JoinPath(home != nullptr ? home : "/tmp", ".local/share"), "rotulan"));
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

std::string ProgramFolder() {
  return platform::ProgramFolder();
}

ApplicationFolder FindApplicationFolder(const std::string& program_folder) {
  const std::string installed =
      fs::path(program_folder).parent_path().append("share/rotulan/Reportes").string();
  if (IsFolder(installed)) return {UserFolder(), false, installed};
  if (!platform::CanWriteIn(program_folder)) {
    const std::string beside = platform::JoinPath(program_folder, "Reportes");
    return {UserFolder(), false, IsFolder(beside) ? beside : ""};
  }
  return {WithSeparator(program_folder), true, ""};
}

bool PrepareApplicationFolder(const ApplicationFolder& folder, std::string* error) {
  if (folder.portable) return true;
  const std::string reports = platform::JoinPath(folder.folder, "Reportes");
  std::error_code failure;
  fs::create_directories(reports, failure);
  if (failure) {
    *error = "cannot create " + reports + ": " + failure.message();
    return false;
  }
  if (folder.samples.empty()) return true;
  std::vector<std::string> samples;
  std::vector<std::string> present;
  platform::ListFiles(folder.samples, &samples);
  platform::ListFiles(reports, &present);
  for (const std::string& name : samples) {
    bool there = false;
    // Names are matched without regard to case, so a user's report that differs only in case is
    // not copied over.
    for (const std::string& mine : present)
      there = there || platform::EqualsIgnoreCase(mine, name);
    if (there) continue;
    // A sample the user does not have yet; copy_file never replaces an existing file.
    fs::copy_file(platform::JoinPath(folder.samples, name), platform::JoinPath(reports, name),
                  fs::copy_options::skip_existing, failure);
  }
  return true;
}

}  // namespace rotu::shell
