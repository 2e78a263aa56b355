/*
 * Checks the path helpers with tables of inputs and expected outputs: splitting names into
 * directory, base and extension, joining, folding "." and "..", finding existing files whatever
 * their case, and matching wildcards. Cases with drive letters, backslashes and network shares
 * compile only under _WIN32. On other systems the resolution test builds a real folder in a
 * TempDir with MakeDirectory and WriteAll, then asks ResolveExistingPath about names cased
 * differently from the disk.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/file.h"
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
  // The rows show that a dot in a directory name is no extension, a name starting with a dot has
  // none either, and the root keeps its separator as the directory of "/top.dbf".
  const Case cases[] = {
      {"/data/datos_a.dbf", "/data", "datos_a.dbf", true, "dbf", "/data/datos_a.DBT"},
      {"datos_a", "", "datos_a", false, "", "datos_a.DBT"},
      {"/a.b/file", "/a.b", "file", false, "", "/a.b/file.DBT"},
      {"/x/.hidden", "/x", ".hidden", false, "", "/x/.hidden.DBT"},
      {"/top.dbf", "/", "top.dbf", true, "dbf", "/top.DBT"},
#ifdef _WIN32
      {"C:\\Datos\\datos_a.dbf", "C:\\Datos", "datos_a.dbf", true, "dbf", "C:\\Datos\\datos_a.DBT"},
      {"C:\\top.dbf", "C:\\", "top.dbf", true, "dbf", "C:\\top.DBT"},
      {"C:top.dbf", "C:", "top.dbf", true, "dbf", "C:top.DBT"},
      {"C:\\a.b\\file", "C:\\a.b", "file", false, "", "C:\\a.b\\file.DBT"},
      {"C:/Datos\\mixed/x.dbf", "C:/Datos\\mixed", "x.dbf", true, "dbf", "C:/Datos\\mixed/x.DBT"},
      {"\\\\tienda\\datos\\datos_c.dbf", "\\\\tienda\\datos\\", "datos_c.dbf", true, "dbf",
       "\\\\tienda\\datos\\datos_c.DBT"},
#endif
  };
  // Every path goes through all five functions; ChangeExtension replaces the extension, or adds
  // one where there is none.
  for (const Case& c : cases) {
    EXPECT_EQ(DirName(c.path), c.dir) << c.path;
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
    EXPECT_EQ(HasExtension(c.path), c.has_ext) << c.path;
    EXPECT_EQ(Extension(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeExtension(c.path, "DBT"), c.dbt) << c.path;
  }
}

TEST(PathsTest, JoinUsesTheSystemsSeparator) {
  struct Case {
    const char* dir;
    const char* name;
    const char* joined;
  };
  // An empty directory leaves the name bare, and a directory ending in a separator gets no second
  // one.
  const Case cases[] = {
      {"", "x.dbf", "x.dbf"},
      {"/data/", "x.dbf", "/data/x.dbf"},
#ifdef _WIN32
      {"C:\\Datos", "x.dbf", "C:\\Datos\\x.dbf"},
      {"C:\\", "x.dbf", "C:\\x.dbf"},
      {"C:", "x.dbf", "C:x.dbf"},
      {"\\\\tienda\\datos", "x.dbf", "\\\\tienda\\datos\\x.dbf"},
#else
      {"/data", "x.dbf", "/data/x.dbf"},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.dir, c.name), c.joined) << c.dir;
  }
}

#ifdef _WIN32
TEST(PathsTest, FullPathFoldsDots) {
  EXPECT_EQ(FullPath("C:\\a\\b\\..\\c\\.\\d.dbf"), "C:\\a\\c\\d.dbf");
  // Forward slashes come back as backslashes.
  EXPECT_EQ(FullPath("C:/a/b.dbf"), "C:\\a\\b.dbf");
  EXPECT_EQ(FullPath("\\\\tienda\\datos\\x\\..\\y.dbf"), "\\\\tienda\\datos\\y.dbf");
  EXPECT_TRUE(IsAbsolutePath(FullPath("rel.dbf")));
  EXPECT_FALSE(IsAbsolutePath("rel.dbf"));
  // "C:rel.dbf" names a drive but is relative to that drive's current folder, so it is not
  // absolute.
  EXPECT_FALSE(IsAbsolutePath("C:rel.dbf"));
}

TEST(PathsTest, NamesAreFoundWhateverTheirCase) {
  testing::TempDir dir;
  ASSERT_EQ(MakeDirectory(dir.File("Datos")), kOk);
  // The file is made in capitals and then asked for in small letters.
  testing::WriteAll(dir.File("Datos\\DATOS_C.DBF"), {'c'});
  // Windows needs no help: the name stays as asked for and opens the file.
  EXPECT_EQ(ResolveExistingPath(dir.File("datos\\datos_c.dbf")), dir.File("datos\\datos_c.dbf"));
  EXPECT_TRUE(FileExists(dir.File("datos\\datos_c.dbf")));
  EXPECT_TRUE(DirectoryExists(dir.File("DATOS")));
}
#else
TEST(PathsTest, FullPathFoldsDots) {
  EXPECT_EQ(FullPath("/a/b/../c/./d.dbf"), "/a/c/d.dbf");
  // A ".." above the root stays at the root, and a relative name gets the current folder in front.
  EXPECT_EQ(FullPath("/../x"), "/x");
  EXPECT_EQ(FullPath("rel.dbf").front(), '/');
  EXPECT_TRUE(IsAbsolutePath(FullPath("rel.dbf")));
  EXPECT_FALSE(IsAbsolutePath("rel.dbf"));
}

TEST(PathsTest, ResolvesMissingComponentsCaseInsensitively) {
  testing::TempDir dir;
  ASSERT_EQ(MakeDirectory(dir.File("Datos")), kOk);
  testing::WriteAll(dir.File("Datos/DATOS_C.DBF"), {'c'});
  testing::WriteAll(dir.File("Datos/twin.dbf"), {'1'});
  testing::WriteAll(dir.File("Datos/TWIN.DBF"), {'2'});
  EXPECT_EQ(ResolveExistingPath(dir.File("datos/datos_c.dbf")), dir.File("Datos/DATOS_C.DBF"));
  // Exact names win; an ambiguous name stays as given.
  EXPECT_EQ(ResolveExistingPath(dir.File("Datos/twin.dbf")), dir.File("Datos/twin.dbf"));
  EXPECT_EQ(ResolveExistingPath(dir.File("Datos/Twin.dbf")), dir.File("Datos/Twin.dbf"));
  EXPECT_EQ(ResolveExistingPath(dir.File("nowhere/x.dbf")), dir.File("nowhere/x.dbf"));
}
#endif

// Matching ignores case. "*.*" also matches a name with no dot and "a.*" matches "a". A '?' stands
// for exactly one character, and an empty pattern matches only an empty name.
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
