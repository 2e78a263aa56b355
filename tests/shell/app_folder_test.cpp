// Where the programs keep ROTU.INI and the layouts: a portable folder of their own, or the user's
// folder seeded from the installed sample layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shell/app_folder.h"
#include "shell/shell_fixture.h"

namespace rotu::shell::testing {
namespace {

namespace fs = std::filesystem;

// XDG_DATA_HOME is pointed inside the temporary directory so no test reaches the real user folder.
// It is restored afterwards, or unset if it was absent.
class ApplicationFolderTest : public ShellTest {
 protected:
  ApplicationFolderTest() {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old != nullptr) saved_ = old;
    setenv("XDG_DATA_HOME", dir.File("xdg").c_str(), 1);
  }
  ~ApplicationFolderTest() override {
    // An empty saved value is treated as absent and unset.
    if (saved_.empty()) {
      unsetenv("XDG_DATA_HOME");
    } else {
      setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    }
  }
  std::string saved_;
};

TEST_F(ApplicationFolderTest, APortableFolderIsTheProgramsOwn) {
  // A Reportes folder beside the program makes the folder portable, and the application folder is
  // the program's own folder with a trailing slash.
  fs::create_directories(dir.File("portable/Reportes"));
  const ApplicationFolder app = FindApplicationFolder(dir.File("portable"));
  EXPECT_TRUE(app.portable);
  EXPECT_EQ(app.folder, dir.File("portable/"));
  std::string error;
  EXPECT_TRUE(PrepareApplicationFolder(app, &error));
  // Preparing a portable folder creates nothing under XDG_DATA_HOME.
  EXPECT_FALSE(fs::exists(dir.File("xdg")));
}

TEST_F(ApplicationFolderTest, ASystemInstallUsesTheUsersFolderSeededWithoutOverwriting) {
  // <prefix>/bin and <prefix>/share/rotulan/Reportes with two sample layouts.
  fs::create_directories(dir.File("usr/bin"));
  fs::create_directories(dir.File("usr/share/rotulan/Reportes"));
  WriteText(dir.File("usr/share/rotulan/Reportes/ESTANTERIA.QRP"), "sample shelf");
  WriteText(dir.File("usr/share/rotulan/Reportes/PRECIOS.QRP"), "sample prices");
  // A bin folder with share/rotulan/Reportes beside it is a system install. Its folder is rotulan
  // under XDG_DATA_HOME, and the installed layouts become the samples.
  const ApplicationFolder app = FindApplicationFolder(dir.File("usr/bin"));
  EXPECT_FALSE(app.portable);
  EXPECT_EQ(app.folder, dir.File("xdg/rotulan/"));
  EXPECT_EQ(app.samples, dir.File("usr/share/rotulan/Reportes"));

  // The user changed one sample already (its name in another case).
  fs::create_directories(dir.File("xdg/rotulan/Reportes"));
  WriteText(dir.File("xdg/rotulan/Reportes/estanteria.qrp"), "mine");
  std::string error;
  // Names are compared without case, so the user's estanteria.qrp is kept and no upper-case copy
  // is added, while the missing PRECIOS.QRP is copied.
  ASSERT_TRUE(PrepareApplicationFolder(app, &error)) << error;
  EXPECT_EQ(ReadText(dir.File("xdg/rotulan/Reportes/estanteria.qrp")), "mine");
  EXPECT_FALSE(fs::exists(dir.File("xdg/rotulan/Reportes/ESTANTERIA.QRP")));
  EXPECT_EQ(ReadText(dir.File("xdg/rotulan/Reportes/PRECIOS.QRP")), "sample prices");
  // Again: nothing changes.
  WriteText(dir.File("xdg/rotulan/Reportes/PRECIOS.QRP"), "edited");
  // Only missing layouts are copied, so a second run leaves the edited copy alone.
  ASSERT_TRUE(PrepareApplicationFolder(app, &error)) << error;
  EXPECT_EQ(ReadText(dir.File("xdg/rotulan/Reportes/PRECIOS.QRP")), "edited");

  // Without XDG_DATA_HOME: ~/.local/share/rotulan.
  unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(FindApplicationFolder(dir.File("usr/bin")).folder,
            std::string(home) + "/.local/share/rotulan/");
}

}  // namespace
}  // namespace rotu::shell::testing
