/*
 * Tests the file layer: share modes and byte-range locks against another holder, how long locks
 * last, how open failures map to Win32-style codes, case-insensitive and UTF-8 names, plain I/O,
 * and temporary and replaced files. The sharing fixture is parameterised by holder kind, so each
 * of its tests runs once against a holder in this process and once against a child process.
 * Failures are injected through ScopedSyscall, each inside its own braced block or lambda, so that
 * later steps see the unaltered calls.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/paths.h"
#include "platform/syscalls.h"
#ifdef _WIN32
#include "platform/win32.h"
#endif
#include "platform/tempfile.h"
#include "support/holders.h"
#include "support/host.h"
#include "support/temp_dir.h"

namespace rotu::platform {
namespace {

using testing::HolderKind;
using testing::TempDir;

// Lock offsets are taken from this base, far beyond the three bytes the file holds, so the locks
// cover bytes past its end.
constexpr uint64_t kBase = 0x40000000;

// Share modes and byte-range locks, with the other holder in this process and in a child.
class FileSharingTest : public ::testing::TestWithParam<HolderKind> {
 protected:
  // Each test starts with a fresh three-byte file and a new holder of the kind under test.
  void SetUp() override {
    path_ = dir_.File("table.dbf");
    testing::WriteAll(path_, {'a', 'b', 'c'});
    other_ = testing::MakeHolder(GetParam());
  }
  TempDir dir_;
  std::string path_;
  std::unique_ptr<testing::OtherHolder> other_;
};

TEST_P(FileSharingTest, DenyNoneOpensCoexistButKeepDenyAllOut) {
  ASSERT_EQ(other_->Open(path_, kModeReadWriteDenyNone), kOk);
  File mine;
  EXPECT_EQ(File::Open(path_, kModeReadWriteDenyNone, mine), kOk);
  mine.Close();
  // mine was closed first so that these refused opens can be seen to leave it closed.
  EXPECT_EQ(File::Open(path_, kModeReadWriteDenyAll, mine), kErrSharingViolation);
  EXPECT_EQ(File::Open(path_, kModeReadOnlyDenyAll, mine), kErrSharingViolation);
  EXPECT_FALSE(mine.IsOpen());
  other_->Close();
  // Once the other holder closes, the same deny-all open succeeds, so the earlier refusals came
  // from that holder.
  EXPECT_EQ(File::Open(path_, kModeReadWriteDenyAll, mine), kOk);
}

TEST_P(FileSharingTest, DenyAllKeepsEveryOtherOpenOut) {
  ASSERT_EQ(other_->Open(path_, kModeReadWriteDenyAll), kOk);
  File mine;
  for (uint8_t mode : {kModeReadWriteDenyNone, kModeReadOnlyDenyNone, kModeReadWriteDenyAll}) {
    EXPECT_EQ(File::Open(path_, mode, mine), kErrSharingViolation) << int(mode);
  }
  // Creating (emptying) or deleting the file is refused too, and the file is untouched.
  EXPECT_EQ(File::Create(path_, mine), kErrSharingViolation);
  EXPECT_EQ(DeleteFile(path_), kErrSharingViolation);
  other_->Close();
  EXPECT_EQ(testing::ReadAll(path_), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(File::Open(path_, kModeReadOnlyDenyNone, mine), kOk);
}

TEST_P(FileSharingTest, ByteRangeLocksExcludeOtherHandles) {
  ASSERT_EQ(other_->Open(path_, kModeReadWriteDenyNone), kOk);
  File mine;
  ASSERT_EQ(File::Open(path_, kModeReadWriteDenyNone, mine), kOk);
  ASSERT_EQ(other_->Lock(kBase + 100, 10), kOk);
  // The other holder's range is [kBase+100, kBase+110): byte 105 lies inside it, and 95 for 6
  // bytes reaches byte 100.
  EXPECT_EQ(mine.LockRange(kBase + 105, 1), kErrLockViolation);
  EXPECT_EQ(mine.LockRange(kBase + 95, 6), kErrLockViolation);
  // [kBase+110, kBase+115) starts exactly where the other range ends.
  EXPECT_EQ(mine.LockRange(kBase + 110, 5), kOk);  // adjacent, not overlapping
  // Byte 112 now falls within mine's lock, so the other holder is refused in turn.
  EXPECT_EQ(other_->Lock(kBase + 112, 1), kErrLockViolation);
  ASSERT_EQ(other_->Unlock(kBase + 100, 10), kOk);
  EXPECT_EQ(mine.LockRange(kBase + 100, 10), kOk);
}

TEST_P(FileSharingTest, ClosingAHandleDropsItsLocks) {
  ASSERT_EQ(other_->Open(path_, kModeReadWriteDenyNone), kOk);
  ASSERT_EQ(other_->Lock(kBase + 1, 1), kOk);
  File mine;
  ASSERT_EQ(File::Open(path_, kModeReadWriteDenyNone, mine), kOk);
  // The other holder's lock on byte kBase+1 blocks mine until its handle closes.
  EXPECT_EQ(mine.LockRange(kBase + 1, 1), kErrLockViolation);
  other_->Close();
  EXPECT_EQ(mine.LockRange(kBase + 1, 1), kOk);
}

TEST_P(FileSharingTest, TheFourOpenModesAgainstEachOther) {
  // What a second open meets while another station holds the file in each mode the engine uses:
  // deny-none opens coexist whatever their access; a deny-all open goes alone.
  const uint8_t modes[] = {kModeReadWriteDenyNone, kModeReadWriteDenyAll, kModeReadOnlyDenyNone,
                           kModeReadOnlyDenyAll};
  for (uint8_t held : modes) {
    ASSERT_EQ(other_->Open(path_, held), kOk) << int(held);
    for (uint8_t asked : modes) {
      // Only the deny part decides: two opens coexist exactly when neither denies others, whatever
      // access each asks for.
      const bool coexist = !ModeDeniesOthers(held) && !ModeDeniesOthers(asked);
      // A new File for each attempt, so every asked mode starts from a closed handle.
      File mine;
      EXPECT_EQ(File::Open(path_, asked, mine), coexist ? kOk : kErrSharingViolation)
          << std::hex << "held 0x" << int(held) << ", asked 0x" << int(asked);
    }
    other_->Close();
  }
}

TEST_P(FileSharingTest, ShareModeChangesOnAnOpenFile) {
  File mine;
  ASSERT_EQ(File::Open(path_, kModeReadWriteDenyNone, mine), kOk);
  ASSERT_EQ(other_->Open(path_, kModeReadOnlyDenyNone), kOk);
  // Moving to deny-all is refused while the other holder has the file open.
  EXPECT_EQ(mine.ChangeShareMode(kModeReadWriteDenyAll), kErrSharingViolation);
  // Refused, the file stays open as it was.
  ASSERT_TRUE(mine.IsOpen());
  EXPECT_EQ(mine.mode(), kModeReadWriteDenyNone);
  // The refused change kept the handle usable for writing.
  EXPECT_EQ(mine.Write(0, "A", 1), kOk);
  other_->Close();
  ASSERT_EQ(mine.ChangeShareMode(kModeReadWriteDenyAll), kOk);
  // Deny-all now keeps the other holder out; going back to deny-none lets it in again.
  EXPECT_EQ(other_->Open(path_, kModeReadOnlyDenyNone), kErrSharingViolation);
  ASSERT_EQ(mine.ChangeShareMode(kModeReadWriteDenyNone), kOk);
  EXPECT_EQ(other_->Open(path_, kModeReadOnlyDenyNone), kOk);
  EXPECT_EQ(mine.Write(1, "B", 1), kOk);
  // The writes at offsets 0 and 1 replaced the first two bytes and left the third as written in
  // SetUp.
  EXPECT_EQ(testing::ReadAll(path_), (std::vector<uint8_t>{'A', 'B', 'c'}));
}

INSTANTIATE_TEST_SUITE_P(Holders, FileSharingTest,
                         ::testing::Values(HolderKind::kSameProcess, HolderKind::kChildProcess),
                         [](const auto& info) { return testing::HolderName(info.param); });

TEST(FileLockTest, ClosingAnotherHandleOfTheProcessKeepsMyLocks) {
  // The property classic POSIX locks lack: closing *a* descriptor must not drop *my* locks.
  TempDir dir;
  const std::string path = dir.File("t.dbf");
  testing::WriteAll(path, {'x'});
  File mine;
  ASSERT_EQ(File::Open(path, kModeReadWriteDenyNone, mine), kOk);
  // After the passerby handle opens and closes, the child must still be refused this range, which
  // shows mine's lock survived.
  ASSERT_EQ(mine.LockRange(kBase + 40, 4), kOk);
  {
    File passerby;
    ASSERT_EQ(File::Open(path, kModeReadOnlyDenyNone, passerby), kOk);
  }
  auto child = testing::MakeHolder(HolderKind::kChildProcess);
  ASSERT_EQ(child->Open(path, kModeReadWriteDenyNone), kOk);
  EXPECT_EQ(child->Lock(kBase + 40, 4), kErrLockViolation);
}

struct OpenErrorCase {
  const char* name;
  // The path is built from the test's own TempDir, which only exists once the test runs.
  std::string (*make)(const TempDir& dir);
  uint8_t mode;
  OsError expected;
};

TEST(FileOpenTest, FailuresMapToWin32Codes) {
  const OpenErrorCase cases[] = {
      {"missing file", [](const TempDir& d) { return d.File("nothing.dbf"); },
       kModeReadWriteDenyNone, kErrFileNotFound},
      {"missing folder", [](const TempDir& d) { return d.File("no/such/x.dbf"); },
       kModeReadWriteDenyNone, kErrPathNotFound},
      {"a directory", [](const TempDir& d) { return d.path(); }, kModeReadOnlyDenyNone,
       kErrAccessDenied},
      {"a directory for writing", [](const TempDir& d) { return d.path(); }, kModeReadWriteDenyNone,
       kErrAccessDenied},
  };
  TempDir dir;
  for (const auto& c : cases) {
    File file;
    EXPECT_EQ(File::Open(c.make(dir), c.mode, file), c.expected) << c.name;
    // A failed open must leave the handle closed.
    EXPECT_FALSE(file.IsOpen()) << c.name;
  }
}

TEST(FileOpenTest, ReadOnlyFileAskedForWriting) {
  TempDir dir;
  const std::string path = dir.File("ro.dbf");
  testing::WriteAll(path, {'r'});
  // Read-only for everybody (on Windows: the read-only attribute).
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  File file;
#ifdef _WIN32
  // Wine maps the read-only attribute to the file's POSIX permissions, which root (the build
  // machine's user) is not held to.
  const OsError err = File::Open(path, kModeReadWriteDenyNone, file);
  if (!testing::RunningUnderWine()) {
    EXPECT_EQ(err, kErrAccessDenied);
  }
#else
  // An effective user id of 0 is not refused, so the real check runs only for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(File::Open(path, kModeReadWriteDenyNone, file), kErrAccessDenied);
  }
  // The same refusal as the operating system gives it (root ignores permissions).
  ScopedSyscall<int (*)(const char*, int, mode_t)> refuse(&Syscalls::open,
                                                          [](const char* p, int flags, mode_t m) {
                                                            // Any open asking for more than reading fails with
                                                            // EACCES; read-only opens go on to the real call, so
                                                            // the later read-only open still works.
                                                            if ((flags & O_ACCMODE) != O_RDONLY) {
                                                              errno = EACCES;
                                                              return -1;
                                                            }
                                                            return RealSyscalls().open(p, flags, m);
                                                          });
  // EACCES must come back as kErrAccessDenied.
  EXPECT_EQ(File::Open(path, kModeReadWriteDenyNone, file), kErrAccessDenied);
#endif
  // Read-only use still works, and writing through it is refused.
  ASSERT_EQ(File::Open(path, kModeReadOnlyDenyNone, file), kOk);
  // Writing through a read-only handle is refused, and the file keeps its one byte.
  EXPECT_EQ(file.Write(0, "x", 1), kErrAccessDenied);
  EXPECT_EQ(testing::ReadAll(path), std::vector<uint8_t>{'r'});
}

TEST(FileOpenTest, NamesResolveCaseInsensitively) {
  TempDir dir;
  testing::WriteAll(dir.File("DATOS_A.DBF"), {'1'});
  File file;
  ASSERT_EQ(File::Open(dir.File("datos_a.dbf"), kModeReadOnlyDenyNone, file), kOk);
#ifndef _WIN32
  // Windows finds the file itself and keeps the name as asked for.
  EXPECT_EQ(file.path(), dir.File("DATOS_A.DBF"));
#endif
  // Creating under another case rewrites the existing file rather than adding a second one.
  ASSERT_EQ(File::Create(dir.File("Datos_A.dbf"), file), kOk);
  ASSERT_EQ(file.Write(0, "2", 1), kOk);
  file.Close();
  std::vector<std::string> names;
  ASSERT_EQ(ListFiles(dir.path(), &names), kOk);
  // Exactly one entry, under its original case, holding the newly written byte.
  EXPECT_EQ(names, std::vector<std::string>{"DATOS_A.DBF"});
  EXPECT_EQ(testing::ReadAll(dir.File("DATOS_A.DBF")), std::vector<uint8_t>{'2'});
}

TEST(FileNameTest, NamesInAnyScript) {
  // UTF-8 names, as the program holds them, reach the file system whole (UTF-16 on Windows).
  TempDir dir;
  // The name is given as UTF-8 bytes, split so that no hex escape absorbs the following letter.
  const std::string name =
      "Art\xC3\xAD"
      "culos \xC3\xB1"
      "and\xC3\xBA \xE2\x82\xAC \xD0\x9F.dbf";
  File file;
  ASSERT_EQ(File::Create(dir.File(name), file), kOk);
  ASSERT_EQ(file.Write(0, "x", 1), kOk);
  file.Close();
  std::vector<std::string> names;
  ASSERT_EQ(ListFiles(dir.path(), &names), kOk);
  // Listing returns the name byte for byte as it was created.
  EXPECT_EQ(names, std::vector<std::string>{name});
  EXPECT_TRUE(FileExists(dir.File(name)));
  ASSERT_EQ(File::Open(dir.File(name), kModeReadOnlyDenyNone, file), kOk);
  file.Close();
  EXPECT_EQ(DeleteFile(dir.File(name)), kOk);
  EXPECT_FALSE(FileExists(dir.File(name)));
}

#ifdef _WIN32
TEST(FileNameTest, ANameInTheAnsiCodePageNamesTheSameFile) {
  // A folder typed on a station and kept in ROTU.INI in the ANSI code page.
  if (::GetACP() != 1252) GTEST_SKIP() << "the system's ANSI code page is not 1252";
  TempDir dir;
  File file;
  ASSERT_EQ(File::Create(dir.File("Caf\xE9.dbf"), file), kOk);
  file.Close();
  // The second spelling must find the file made under the first.
  EXPECT_TRUE(FileExists(dir.File("Caf\xC3\xA9.dbf")));
}

TEST(FilePathTest, DriveLettersBackslashesAndSlashes) {
  TempDir dir;
  const std::string full = FullPath(dir.File("t.dbf"));
  // Characters 1 and 2 being ":\" shows a drive-letter path with backslashes.
  ASSERT_EQ(full.substr(1, 2), ":\\") << full;
  File file;
  ASSERT_EQ(File::Create(full, file), kOk);
  file.Close();
  std::string slashed = full;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // The same path with forward slashes must open the same file.
  EXPECT_EQ(File::Open(slashed, kModeReadWriteDenyNone, file), kOk);
}
#endif

TEST(FileIoTest, ReadWriteSizeTruncateFlush) {
  TempDir dir;
  File file;
  ASSERT_EQ(File::Create(dir.File("io.bin"), file), kOk);
  // Writing 5 bytes at offset 10 of an empty file extends it to 15.
  ASSERT_EQ(file.Write(10, "hello", 5), kOk);
  uint64_t size = 0;
  ASSERT_EQ(file.Size(&size), kOk);
  EXPECT_EQ(size, 15u);
  char buf[8] = {};
  size_t got = 0;
  // An 8-byte read at offset 12 stops at the end of the file, so it gets 3 bytes.
  ASSERT_EQ(file.Read(12, buf, sizeof buf, &got), kOk);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(buf, got), "llo");
  ASSERT_EQ(file.Truncate(11), kOk);
  ASSERT_EQ(file.Size(&size), kOk);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(file.Flush(), kOk);
}

#ifdef _WIN32
TEST(FileIoTest, FailedCallsReportTheSystemsCodeUnchanged) {
  TempDir dir;
  File file;
  ASSERT_EQ(File::Create(dir.File("full.bin"), file), kOk);
  {
    ScopedSyscall<int (*)(void*, const void*, uint32_t, uint64_t, uint32_t*)> full(
        &Syscalls::write_at, [](void*, const void*, uint32_t, uint64_t, uint32_t*) {
          // The fake write reports failure with this system code set.
          SetLastOsError(112);  // ERROR_DISK_FULL
          return 0;
        });
    // The system's code passes through unchanged rather than being turned into a generic error.
    EXPECT_EQ(file.Write(0, "abc", 3), 112u);
  }
  {
    ScopedSyscall<int (*)(void*)> flush(&Syscalls::flush, [](void*) {
      SetLastOsError(1117);  // ERROR_IO_DEVICE
      return 0;
    });
    EXPECT_EQ(file.Flush(), 1117u);
  }
  {
    // A write that makes no progress must not loop forever.
    ScopedSyscall<int (*)(void*, const void*, uint32_t, uint64_t, uint32_t*)> stuck(
        &Syscalls::write_at, [](void*, const void*, uint32_t, uint64_t, uint32_t* done) {
          *done = 0;
          // The call reports success but zero bytes done; Write has to treat this as an error
          // instead of retrying.
          return 1;
        });
    EXPECT_EQ(file.Write(0, "abc", 3), kErrDiskWrite);
  }
}
#else
TEST(FileIoTest, FailedWritesReportTheirCause) {
  TempDir dir;
  File file;
  ASSERT_EQ(File::Create(dir.File("full.bin"), file), kOk);
  {
    ScopedSyscall<ssize_t (*)(int, const void*, size_t, off_t)> full(
        &Syscalls::pwrite, [](int, const void*, size_t, off_t) -> ssize_t {
          // Unlike on Windows, errno is not passed on: disk-full here and EIO below both become
          // kErrDiskWrite.
          errno = ENOSPC;
          return -1;
        });
    EXPECT_EQ(file.Write(0, "abc", 3), kErrDiskWrite);
  }
  {
    ScopedSyscall<int (*)(int)> flush(&Syscalls::fsync, [](int) {
      errno = EIO;
      return -1;
    });
    EXPECT_EQ(file.Flush(), kErrDiskWrite);
  }
  {
    // A write that makes no progress must not loop forever.
    ScopedSyscall<ssize_t (*)(int, const void*, size_t, off_t)> stuck(
        &Syscalls::pwrite, [](int, const void*, size_t, off_t) -> ssize_t { return 0; });
    // pwrite returning 0 means no progress, which must end as kErrDiskWrite.
    EXPECT_EQ(file.Write(0, "abc", 3), kErrDiskWrite);
  }
}
#endif

TEST(TempFileTest, NamesAreNewAndCarryThePrefix) {
  TempDir dir;
  std::string first;
  std::string second;
  File a;
  File b;
  // Two calls with the same prefix and suffix must still give different, existing files.
  ASSERT_EQ(CreateTempFile(dir.path(), "TZP", ".TMP", &first, a), kOk);
  ASSERT_EQ(CreateTempFile(dir.path(), "TZP", ".TMP", &second, b), kOk);
  EXPECT_NE(first, second);
  // rfind at position 0 tests that the name starts with the folder plus the prefix.
  EXPECT_EQ(first.rfind(dir.File("TZP"), 0), 0u);
  EXPECT_TRUE(FileExists(first));
  EXPECT_TRUE(FileExists(second));
}

TEST(TempFileTest, ReplacingAFileIsAllOrNothing) {
  TempDir dir;
  const std::string path = dir.File("ROTU.INI");
  testing::WriteAll(path, {'o', 'l', 'd'});
  ASSERT_EQ(ReplaceFileContents(path, "new"), kOk);
  EXPECT_EQ(testing::ReadAll(path), (std::vector<uint8_t>{'n', 'e', 'w'}));
  // A target that cannot be replaced (a folder) fails and leaves no temporary file behind.
  ASSERT_EQ(MakeDirectory(dir.File("folder")), kOk);
  // The folder cannot be replaced by a file; afterwards only ROTU.INI remains, so the temporary
  // file was removed.
  EXPECT_NE(ReplaceFileContents(dir.File("folder"), "x"), kOk);
  std::vector<std::string> names;
  ASSERT_EQ(ListFiles(dir.path(), &names), kOk);
  EXPECT_EQ(names, std::vector<std::string>{"ROTU.INI"});
}

#ifndef _WIN32
// A file replaced whole: its new contents, its permissions kept; and when any step fails, the old
// file as it was and no temporary file left beside it.
TEST(TempFileTest, AReplacedFileIsNewOrAsItWas) {
  TempDir dir;
  const std::string path = dir.File("ROTU.INI");
  const auto text = [&] {
    const std::vector<uint8_t> bytes = testing::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
  };
  const auto files = [&] {
    std::vector<std::string> names;
    ListFiles(dir.path(), &names);
    return names;
  };
  // The first call creates the file; its mode is then set to 0640 so the next replacement can be
  // checked for keeping it.
  ASSERT_EQ(ReplaceFileContents(path, "old"), kOk);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(ReplaceFileContents(path, "new"), kOk);
  EXPECT_EQ(text(), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  using Open = int (*)(const char*, int, mode_t);
  using Write = ssize_t (*)(int, const void*, size_t, off_t);
  using OneFd = int (*)(int);
  using Chmod = int (*)(const char*, mode_t);
  using Rename = int (*)(const char*, const char*);
  // Each step's failure, with the step it is reported at.
  struct Fault {
    const char* name;
    // The step ReplaceFileContents must report through its out-parameter for this fault.
    ReplaceStep step;
    OsError (*replace)(const std::string& path, ReplaceStep* failed);
  };
  const Fault faults[] = {
      {"create", ReplaceStep::kCreate,
       [](const std::string& p, ReplaceStep* failed) {
         ScopedSyscall<Open> fault(&Syscalls::open, [](const char*, int, mode_t) {
           errno = EACCES;
           return -1;
         });
         return ReplaceFileContents(p, "lost", failed);
       }},
      {"write", ReplaceStep::kWrite,
       [](const std::string& p, ReplaceStep* failed) {
         ScopedSyscall<Write> fault(&Syscalls::pwrite, [](int, const void*, size_t, off_t) {
           errno = ENOSPC;
           return ssize_t{-1};
         });
         return ReplaceFileContents(p, "lost", failed);
       }},
      {"flush", ReplaceStep::kWrite,
       [](const std::string& p, ReplaceStep* failed) {
         ScopedSyscall<OneFd> fault(&Syscalls::fsync, [](int) {
           errno = EIO;
           return -1;
         });
         return ReplaceFileContents(p, "lost", failed);
       }},
      {"permissions", ReplaceStep::kWrite,
       [](const std::string& p, ReplaceStep* failed) {
         ScopedSyscall<Chmod> fault(&Syscalls::chmod, [](const char*, mode_t) {
           errno = EPERM;
           return -1;
         });
         return ReplaceFileContents(p, "lost", failed);
       }},
      {"close", ReplaceStep::kWrite,
       [](const std::string& p, ReplaceStep* failed) {
         // The descriptor really is closed before the failure is reported, so the fault leaves no
         // descriptor open.
         ScopedSyscall<OneFd> fault(&Syscalls::close, [](int fd) {
           RealSyscalls().close(fd);
           errno = EIO;
           return -1;
         });
         return ReplaceFileContents(p, "lost", failed);
       }},
      {"rename", ReplaceStep::kRename,
       [](const std::string& p, ReplaceStep* failed) {
         ScopedSyscall<Rename> fault(&Syscalls::rename, [](const char*, const char*) {
           // EXDEV stands for a rename that cannot cross file systems.
           errno = EXDEV;
           return -1;
         });
         return ReplaceFileContents(p, "lost", failed);
       }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // kCreate is only a starting value; for the create fault the check below cannot tell it apart
    // from a reported step.
    ReplaceStep failed = ReplaceStep::kCreate;
    EXPECT_NE(fault.replace(path, &failed), kOk);
    EXPECT_EQ(failed, fault.step);
    // Every failure leaves the "new" text from the successful replacement above, with no temporary
    // file beside it.
    EXPECT_EQ(text(), "new");
    EXPECT_EQ(files(), std::vector<std::string>{"ROTU.INI"});
  }
  // A file that did not exist is made; a folder that does not exist is an error.
  ASSERT_EQ(ReplaceFileContents(dir.File("nuevo.txt"), ""), kOk);
  EXPECT_TRUE(FileExists(dir.File("nuevo.txt")));
  // Preset to kRename, so that reading kCreate afterwards proves the step was written.
  ReplaceStep failed = ReplaceStep::kRename;
  EXPECT_EQ(ReplaceFileContents(dir.File("no/such/folder.txt"), "x", &failed), kErrPathNotFound);
  EXPECT_EQ(failed, ReplaceStep::kCreate);
}
#endif

}  // namespace
}  // namespace rotu::platform
