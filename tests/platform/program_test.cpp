/*
 * Checks ProgramPath and ProgramFolder against the running test binary itself. It also checks that
 * SharedLibrary loads a system library on each platform, finds one of its exports, returns null
 * for an unknown symbol, and, for a missing library, reports an error that names it.
 */
#include "platform/program.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/shared_library.h"

namespace rotu::platform {
namespace {

TEST(ProgramTest, PathAndFolderOfTheRunningProgram) {
  const std::string program = ProgramPath();
  // rfind at position 0 tests for a prefix, so a suffix such as .exe on the name still passes.
  EXPECT_EQ(BaseName(program).rfind("rotu_platform_tests", 0), 0u) << program;
  EXPECT_TRUE(IsAbsolutePath(program)) << program;
  EXPECT_EQ(ProgramFolder(), DirName(program));
  EXPECT_TRUE(DirectoryExists(ProgramFolder()));
}

TEST(SharedLibraryTest, FindsExportsAndSaysWhyNot) {
#ifdef _WIN32
  const char* const library = "kernel32.dll";
  const char* const exported = "GetTickCount64";
#else
  const char* const library = "libc.so.6";
  const char* const exported = "strlen";
#endif
  SharedLibrary lib;
  std::string error;
  ASSERT_TRUE(lib.Load(library, &error)) << error;
  EXPECT_NE(lib.Symbol(exported), nullptr);
  EXPECT_EQ(lib.Symbol("rotu_no_such_function"), nullptr);

  SharedLibrary missing;
  // A failed Load leaves the object unloaded, and Symbol on it returns null.
  EXPECT_FALSE(missing.Load("rotu-no-such-library", &error));
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_NE(error.find("rotu-no-such-library"), std::string::npos) << error;
  EXPECT_EQ(missing.Symbol(exported), nullptr);
}

}  // namespace
}  // namespace rotu::platform
