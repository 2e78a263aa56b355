/*
 * Tests the engine's file helpers UniqueFilename, EraseFile and EraseFiles against a real
 * temporary folder. Each fixture turns error reporting off, so a failed call returns its code and
 * stores text instead of throwing. The tests can then read ErrorCode and LastErrorText after each
 * call. Results are numeric codes: 0 for success, 2 for a missing file, 5 for a folder or a partly
 * failed pattern, and 32 for a sharing violation. A parameterized suite repeats the held-file
 * cases with the holder in this process and in a child process.
 */
#include "engine/table/file_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/table/engine.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "support/holders.h"
#include "support/temp_dir.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::HolderKind;
using ::rotu::testing::TempDir;

bool Exists(const std::string& path) {
  return std::filesystem::exists(path);
}

// Writes a single 'x' byte, so a touched file is never empty and its content can be checked after
// a failed erase.
void Touch(const std::string& path) {
  ::rotu::testing::WriteAll(path, {'x'});
}

class FileHelpersTest : public ::testing::Test {
 protected:
  // Reporting off keeps failing helper calls from throwing or halting.
  FileHelpersTest() { engine.ErrorReportingOff(); }
  Engine engine;
  TempDir dir;
};

TEST_F(FileHelpersTest, UniqueFilenameCreatesNewEmptyFiles) {
  // Given a folder, each call creates a new empty file there whose name begins with TZP, and
  // returns its path.
  const std::string a = UniqueFilename(engine, dir.path());
  const std::string b = UniqueFilename(engine, dir.path());
  ASSERT_NE(a, "");
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b}) {
    EXPECT_EQ(name.rfind(dir.File("TZP"), 0), 0u) << name;
    EXPECT_TRUE(Exists(name));
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
  }
  // The file is closed: nothing keeps it from being erased.
  EXPECT_EQ(EraseFile(engine, a), 0u);
}

TEST_F(FileHelpersTest, UniqueFilenameUsesTheTemporaryFolder) {
  const std::string name = UniqueFilename(engine);
  ASSERT_NE(name, "");
  // Without a folder argument, the file is made in the platform temporary directory. It is erased
  // afterwards so the test leaves nothing behind.
  EXPECT_EQ(name.rfind(platform::JoinPath(platform::TempDirectory(), "TZP"), 0), 0u) << name;
  EXPECT_EQ(EraseFile(engine, name), 0u);
}

TEST_F(FileHelpersTest, UniqueFilenameFailureIsReported) {
  // A folder that does not exist yields an empty name and a nonzero code. The stored text's detail
  // names the helper.
  EXPECT_EQ(UniqueFilename(engine, dir.File("missing")), "");
  EXPECT_NE(engine.ErrorCode(), 0);
  const std::string text = engine.LastErrorText();
  EXPECT_NE(text.find("\r\nError requesting unique file name [UniqueFilename]"), std::string::npos)
      << text;
}

TEST_F(FileHelpersTest, UniqueFilenameFailureHaltsWithReportingOn) {
  engine.ErrorReportingOn();
  engine.SetRaiseMode(true);
  // With reporting on and raise mode set, the same failure throws instead of returning an empty
  // name.
  EXPECT_THROW(UniqueFilename(engine, dir.File("missing")), EVerorError);
}

TEST_F(FileHelpersTest, EraseFile) {
  Touch(dir.File("a.tmp"));
  EXPECT_EQ(EraseFile(engine, dir.File("a.tmp")), 0u);
  EXPECT_FALSE(Exists(dir.File("a.tmp")));
  EXPECT_EQ(engine.ErrorCode(), 0);
  // EraseFile stores the code for a missing file but records no error text.
  EXPECT_EQ(EraseFile(engine, dir.File("a.tmp")), 2u);
  EXPECT_EQ(engine.ErrorCode(), 2);              // stored as the current code ...
  EXPECT_EQ(engine.LastErrorText(), "");         // ... but not reported
  // A folder is refused with 5 and left in place.
  EXPECT_EQ(EraseFile(engine, dir.path()), 5u);  // a folder
  EXPECT_TRUE(Exists(dir.path()));
  // Names resolve case-insensitively, as on the POS stations.
  Touch(dir.File("DATOS.TMP"));
  EXPECT_EQ(EraseFile(engine, dir.File("datos.tmp")), 0u);
  EXPECT_FALSE(Exists(dir.File("DATOS.TMP")));
}

TEST_F(FileHelpersTest, EraseFilesWithoutWildcards) {
  Touch(dir.File("one.tmp"));
  EXPECT_EQ(EraseFiles(engine, dir.File("one.tmp")), 0u);
  EXPECT_FALSE(Exists(dir.File("one.tmp")));
  EXPECT_EQ(engine.LastErrorText(), "");
  // Without wildcards, EraseFiles returns the same code as EraseFile, but it also records "Error
  // erasing" followed by the path.
  EXPECT_EQ(EraseFiles(engine, dir.File("one.tmp")), 2u);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 2 (File not found)\r\nError erasing " + dir.File("one.tmp"));
}

TEST_F(FileHelpersTest, EraseFilesWithWildcards) {
  for (const char* name : {"a.tmp", "B.TMP", "c.dbf", "d.tmpx", "tmp", "ab.mdx", "abc.mdx"}) {
    Touch(dir.File(name));
  }
  std::filesystem::create_directory(dir.File("sub.tmp"));
  // The pattern matches the extension case-insensitively and only as a whole: d.tmpx and the
  // extensionless tmp stay, and the folder sub.tmp is skipped.
  EXPECT_EQ(EraseFiles(engine, dir.File("*.tmp")), 0u);
  EXPECT_FALSE(Exists(dir.File("a.tmp")));
  EXPECT_FALSE(Exists(dir.File("B.TMP")));
  for (const char* name : {"c.dbf", "d.tmpx", "tmp", "sub.tmp"}) {
    EXPECT_TRUE(Exists(dir.File(name))) << name;
  }
  // The ? matches exactly one character, so ab.mdx goes and abc.mdx stays.
  EXPECT_EQ(EraseFiles(engine, dir.File("a?.MDX")), 0u);
  EXPECT_FALSE(Exists(dir.File("ab.mdx")));
  EXPECT_TRUE(Exists(dir.File("abc.mdx")));
  // "*.*" takes every file, with or without an extension, and leaves folders.
  EXPECT_EQ(EraseFiles(engine, dir.File("*.*")), 0u);
  for (const char* name : {"c.dbf", "d.tmpx", "tmp", "abc.mdx"}) {
    EXPECT_FALSE(Exists(dir.File(name))) << name;
  }
  EXPECT_TRUE(Exists(dir.File("sub.tmp")));
  // Nothing matching, or no such folder, is no failure.
  EXPECT_EQ(EraseFiles(engine, dir.File("*.xyz")), 0u);
  EXPECT_EQ(EraseFiles(engine, dir.File("missing/*.tmp")), 0u);
  EXPECT_EQ(engine.LastErrorText(), "");
}

// Files another handle holds open are not erased, whatever its share mode, in this process or
// in another one.
class EraseHeldFileTest : public ::testing::TestWithParam<HolderKind> {
 protected:
  EraseHeldFileTest() { engine.ErrorReportingOff(); }
  Engine engine;
  TempDir dir;
};

TEST_P(EraseHeldFileTest, HeldFilesStay) {
  for (uint8_t mode : {platform::kModeReadWriteDenyNone, platform::kModeReadWriteDenyAll,
                       platform::kModeReadOnlyDenyNone}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const std::string held = dir.File("held.tmp");
    Touch(held);
    Touch(dir.File("free1.tmp"));
    Touch(dir.File("free2.tmp"));
    auto other = ::rotu::testing::MakeHolder(GetParam());
    ASSERT_EQ(other->Open(held, mode), 0u);

    // Both single-file calls return 32 and keep the file, whatever share mode the holder used.
    EXPECT_EQ(EraseFile(engine, held), 32u);
    EXPECT_TRUE(Exists(held));
    EXPECT_EQ(EraseFiles(engine, held), 32u);
    EXPECT_EQ(engine.LastErrorText(),
              "Error # 32 (File sharing violation)\r\nError erasing " + held);

    const std::string pattern = dir.File("*.TMP");
    // A pattern still erases every free file. The held one is counted, and the call returns 5 with
    // a text giving how many were left, here 1.
    EXPECT_EQ(EraseFiles(engine, pattern), 5u);
    EXPECT_EQ(engine.LastErrorText(),
              "Error # 5 (File access denied)\r\nCould not erase 1 files like " + pattern);
    EXPECT_TRUE(Exists(held));
    EXPECT_FALSE(Exists(dir.File("free1.tmp")));
    EXPECT_FALSE(Exists(dir.File("free2.tmp")));

    other->Close();
    // After the holder closes, the content is unchanged and the file can be erased.
    EXPECT_EQ(::rotu::testing::ReadAll(held), std::vector<uint8_t>{'x'});
    EXPECT_EQ(EraseFile(engine, held), 0u);
  }
}

// Each instance is named by HolderName, so one test runs per holder kind.
INSTANTIATE_TEST_SUITE_P(Holders, EraseHeldFileTest,
                         ::testing::Values(HolderKind::kSameProcess, HolderKind::kChildProcess),
                         [](const auto& info) { return ::rotu::testing::HolderName(info.param); });

}  // namespace
}  // namespace rotu::engine
