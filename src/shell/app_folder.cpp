#include "shell/app_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/paths.h"

namespace rotu::shell {
namespace {

namespace fs = std::filesystem;

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// $XDG_DATA_HOME/rotulan/, or ~/.local/share/rotulan/.
std::string UserFolder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') {
    return WithSeparator(platform::JoinPath(data_home, "rotulan"));
  }
  const char* home = std::getenv("HOME");
  return WithSeparator(platform::JoinPath(
      platform::JoinPath(home != nullptr ? home : "/tmp", ".local/share"), "rotulan"));
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

std::string ProgramFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return ".";
  return program.parent_path().string();
}

ApplicationFolder FindApplicationFolder(const std::string& program_folder) {
  const std::string installed =
      fs::path(program_folder).parent_path().append("share/rotulan/Reportes").string();
  if (IsFolder(installed)) return {UserFolder(), false, installed};
  if (access(program_folder.c_str(), W_OK) != 0) {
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
