/*
 * Gives lock and share-mode tests a second holder of a file, either another File in this process
 * or one File kept by a child process, and MakeHolder picks between them by HolderKind. The child
 * variant turns each call into one text line ("open MODE PATH", "lock OFFSET LENGTH", "unlock
 * OFFSET LENGTH", "close") sent through ChildProcess::Request. The child entry at the end reads
 * those lines from stdin, acts on its single File and replies "ok" or "err N", which Ask maps back
 * to an OsError. Both sides must keep this line format.
 */
#include "support/holders.h"

#include <iostream>
#include <sstream>

namespace rotu::testing {
namespace {

class SameProcessHolder : public OtherHolder {
 public:
  platform::OsError Open(const std::string& path, uint8_t mode) override {
    return platform::File::Open(path, mode, file_);
  }
  platform::OsError Lock(uint64_t offset, uint64_t length) override {
    return file_.LockRange(offset, length);
  }
  platform::OsError Unlock(uint64_t offset, uint64_t length) override {
    return file_.UnlockRange(offset, length);
  }
  void Close() override { file_.Close(); }

 private:
  platform::File file_;
};

class ChildHolder : public OtherHolder {
 public:
  // Started under "file-holder", the same name the child entry below is registered with.
  ChildHolder() : child_("file-holder", {}) {}
  platform::OsError Open(const std::string& path, uint8_t mode) override {
    // The path goes last so the child can read it as the rest of the line, spaces included.
    return Ask("open " + std::to_string(mode) + " " + path);
  }
  platform::OsError Lock(uint64_t offset, uint64_t length) override {
    return Ask("lock " + std::to_string(offset) + " " + std::to_string(length));
  }
  platform::OsError Unlock(uint64_t offset, uint64_t length) override {
    return Ask("unlock " + std::to_string(offset) + " " + std::to_string(length));
  }
  void Close() override { Ask("close"); }

 private:
  platform::OsError Ask(const std::string& request) {
    // "ok" gives kOk and "err 32" gives error 32; any other reply, an empty one included, becomes
    // 9999.
    const std::string answer = child_.Request(request);
    if (answer == "ok") return platform::kOk;
    if (answer.rfind("err ", 0) == 0)
      return static_cast<platform::OsError>(std::stoul(answer.substr(4)));
    return 9999;  // the child did not answer
  }
  ChildProcess child_;
};

}  // namespace

std::unique_ptr<OtherHolder> MakeHolder(HolderKind kind) {
  // Any kind other than kSameProcess gets a child holder.
  if (kind == HolderKind::kSameProcess) return std::make_unique<SameProcessHolder>();
  return std::make_unique<ChildHolder>();
}

std::string HolderName(HolderKind kind) {
  return kind == HolderKind::kSameProcess ? "SameProcess" : "ChildProcess";
}

// The child side: one File, driven by lines on stdin; answers "ok" or "err N".
ROTU_CHILD_ENTRY(FileHolderChild, "file-holder") {
  platform::File file;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    platform::OsError err = platform::kOk;
    if (verb == "open") {
      unsigned mode = 0;
      in >> mode;
      std::string path;
      // std::ws skips the blank after the mode, and getline keeps any spaces inside the path.
      std::getline(in >> std::ws, path);
      err = platform::File::Open(path, static_cast<uint8_t>(mode), file);
    } else if (verb == "lock" || verb == "unlock") {
      uint64_t offset = 0;
      uint64_t length = 0;
      in >> offset >> length;
      err = verb == "lock" ? file.LockRange(offset, length) : file.UnlockRange(offset, length);
    } else if (verb == "close") {
      err = file.Close();
    } else {
      // An unknown verb or an empty line ends the loop without a reply, and the child returns 0.
      break;
    }
    // std::endl flushes, so each request gets exactly one answer line at once.
    std::cout << (err == platform::kOk ? std::string("ok") : "err " + std::to_string(err))
              << std::endl;
  }
  return 0;
}

}  // namespace rotu::testing
