#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace rotu::platform {
namespace {

TEST(PathsTest, NameParts) {
  struct Case {
    const char* path;
    const char* dir;
    const char* base;
    bool has_ext;
    const char* ext;
    const char* dbt;
  };
  const Case cases[] = {
      {"/data/datos_a.dbf", "/data", "datos_a.dbf", true, "dbf", "/data/datos_a.DBT"},
      {"datos_a", "", "datos_a", false, "", "datos_a.DBT"},
      {"/a.b/file", "/a.b", "file", false, "", "/a.b/file.DBT"},
      {"/x/.hidden", "/x", ".hidden", false, "", "/x/.hidden.DBT"},
      {"/top.dbf", "/", "top.dbf", true, "dbf", "/top.DBT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirName(c.path), c.dir) << c.path;
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
    EXPECT_EQ(HasExtension(c.path), c.has_ext) << c.path;
    EXPECT_EQ(Extension(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeExtension(c.path, "DBT"), c.dbt) << c.path;
  }
}

TEST(PathsTest, FullPathFoldsDots) {
  EXPECT_EQ(FullPath("/a/b/../c/./d.dbf"), "/a/c/d.dbf");
  EXPECT_EQ(FullPath("/../x"), "/x");
  EXPECT_EQ(FullPath("rel.dbf").front(), '/');
}

TEST(PathsTest, ResolvesMissingComponentsCaseInsensitively) {
  testing::TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("Datos").c_str(), 0755), 0);
  testing::WriteAll(dir.File("Datos/DATOS_C.DBF"), {'c'});
  testing::WriteAll(dir.File("Datos/twin.dbf"), {'1'});
  testing::WriteAll(dir.File("Datos/TWIN.DBF"), {'2'});
  EXPECT_EQ(ResolveExistingPath(dir.File("datos/datos_c.dbf")), dir.File("Datos/DATOS_C.DBF"));
  // Exact names win; an ambiguous name stays as given.
  EXPECT_EQ(ResolveExistingPath(dir.File("Datos/twin.dbf")), dir.File("Datos/twin.dbf"));
  EXPECT_EQ(ResolveExistingPath(dir.File("Datos/Twin.dbf")), dir.File("Datos/Twin.dbf"));
  EXPECT_EQ(ResolveExistingPath(dir.File("nowhere/x.dbf")), dir.File("nowhere/x.dbf"));
}

TEST(PathsTest, Wildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.tmp", "a.tmp", true},
      {"*.tmp", "A.TMP", true},
      {"*.tmp", "a.tmpx", false},
      {"*.tmp", ".tmp", true},
      {"TZP*", "tzp0A1F3.TMP", true},
      {"a?.dbf", "ab.dbf", true},
      {"a?.dbf", "a.dbf", false},
      {"a?.dbf", "abc.dbf", false},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b*", "xxbxxaxx", false},
      {"*.*", "noext", true},
      {"*.*", "a.b.c", true},
      {"a.*", "a", true},
      {"b.*", "a", false},
      {"*", "", true},
      {"?", "", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
  EXPECT_TRUE(HasWildcards("*.dbf"));
  EXPECT_TRUE(HasWildcards("a?.dbf"));
  EXPECT_FALSE(HasWildcards("a.dbf"));
  // A long name against many stars stays quick (no exponential backtracking).
  EXPECT_FALSE(MatchesWildcard("*a*a*a*a*a*a*a*a*a*b", std::string(5000, 'a')));
}

}  // namespace
}  // namespace rotu::platform
