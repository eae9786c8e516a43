// Table tests of the string and path utilities.
#include <gtest/gtest.h>

#include "core/strutil.h"

namespace qel {
namespace {

// The tests feed short literal strings to the path, case, length and quote helpers and compare
// whole results. Trailing blanks count as padding throughout the path functions, and both slash
// and backslash end a folder. The two forms of path_split are held to one table, so a change to
// either must keep them in step.
TEST(Strutil, PathSplit) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
  };
  // The last separator of either kind ends the folder, and the last dot after it splits name from
  // extension. Neither result keeps the dot, so "file." and "bay" both have an empty extension.
  // Blanks before the dot are trimmed from the name as well.
  const Case cases[] = {
      {"C:\\runs\\case.b\\bay.grid.h5", "C:\\runs\\case.b\\", "bay.grid", "h5"},
      {"bay", "", "bay", ""},
      {"file.", "", "file", ""},
      {"./data/.hidden", "./data/", "", "hidden"},
      {"a\\b/c.txt", "a\\b/", "c", "txt"},
      {"", "", "", ""},
      {"      ", "", "", ""},
      {"case.qlcards   ", "", "case", "qlcards"},
      {"dir/sub/", "dir/sub/", "", ""},
      {"my case .sim", "", "my case", "sim"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const PathParts p = path_split(c.path);
    EXPECT_EQ(p.folder, c.folder);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.extension, c.ext);
    std::string f, n, e;
    path_split(c.path, f, n, e);
    EXPECT_EQ(f, c.folder);
    EXPECT_EQ(n, c.name);
    EXPECT_EQ(e, c.ext);
  }
}

TEST(Strutil, LongPathsAreNotCut) {
  // The folder has 251 characters and must come back whole.
  const std::string folder = std::string(250, 'd') + "/";
  const PathParts p = path_split(folder + "name.ext");
  EXPECT_EQ(p.folder, folder);
  EXPECT_EQ(p.name, "name");
  EXPECT_EQ(p.extension, "ext");
}

TEST(Strutil, DirectoryAndExtension) {
  EXPECT_EQ(path_directory("wind.txt"), "");
  EXPECT_EQ(path_directory("..\\met\\wind.txt"), "..\\met\\");
  EXPECT_EQ(path_directory("a/b\\c"), "a/b\\");
  EXPECT_EQ(path_extension("grid.h5"), "h5");
  // A dot inside a folder name does not start an extension.
  EXPECT_EQ(path_extension("..\\data.old\\file"), "");
  EXPECT_EQ(path_extension("dir\\"), "");
  EXPECT_EQ(path_extension("a.b/c.D.2dm  "), "2dm");
  EXPECT_EQ(path_extension(""), "");
}

TEST(Strutil, Case) {
  EXPECT_EQ(to_upper("abc_Z9"), "ABC_Z9");
  // The literal is split after \xBA because a hex escape takes in every hex digit that follows,
  // and C is one.
  EXPECT_EQ(to_lower("ABC\xBA" "C  9"), "abc\xBA" "c  9");
  EXPECT_EQ(to_upper("a\xE9z "), "A\xE9Z ");  // bytes above 127 unchanged
  std::string s = "MiXeD";
  to_lower_inplace(s);
  EXPECT_EQ(s, "mixed");
  to_upper_inplace(s);
  EXPECT_EQ(s, "MIXED");
  EXPECT_EQ(underscores_to_blanks("NAD83_UTM_ZONE"), "NAD83 UTM ZONE");
  EXPECT_EQ(underscores_to_blanks("__"), "  ");
}

TEST(Strutil, LengthAndQuotes) {
  EXPECT_EQ(trimmed_length("abc  "), 3);
  // Leading blanks count towards the length; only trailing ones are left out.
  EXPECT_EQ(trimmed_length("  abc"), 5);
  EXPECT_EQ(trimmed_length("    "), 0);
  EXPECT_EQ(trimmed_length(""), 0);
  EXPECT_EQ(strip_quotes("GRID_FILE \"C:\\my runs\\bay grid.h5\" more words"), "C:\\my runs\\bay grid.h5");
  // Without a closing quote the text comes back unchanged, whereas an empty pair gives an empty
  // string.
  EXPECT_EQ(strip_quotes("only \"one quote"), "only \"one quote");
  EXPECT_EQ(strip_quotes("no quotes"), "no quotes");
  EXPECT_EQ(strip_quotes("\"\" x"), "");
  EXPECT_EQ(trim_trailing(" a b  "), " a b");
}

}  // namespace
}  // namespace qel
