// Path helpers and lookups of existing files that ignore letter case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/FileNames.h"
#include "support/TestSupport.h"

namespace {

using namespace platform;
using Names = std::vector<std::string>;

// The split falls at the last slash, which belongs to neither part. "a/b/" therefore has an empty
// name, "C.TPK" an empty directory, and "/x" keeps "/" as its directory, because an empty one
// would turn it into a relative path.
TEST(FileNames, SplitsAndJoins) {
  struct PathCase {
    const char* path;
    const char* dir;
    const char* name;
  };
  const PathCase cases[] = {{"/a/b/C.TPK", "/a/b", "C.TPK"},
                            {"C.TPK", "", "C.TPK"},
                            {"/x", "/", "x"},
                            {"a/b/", "a/b", ""},
                            {"", "", ""}};
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryPart(c.path), c.dir);
    EXPECT_EQ(FileNamePart(c.path), c.name);
  }
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  // An empty directory adds no slash; "/b" would point at the root instead of the current
  // directory.
  EXPECT_EQ(JoinPath("", "b"), "b");
}

TEST(FileNames, ListsByPatternIgnoringCase) {
  std::string dir = testsupport::MakeTempDir("list");
  for (const char* name : {"CARS.TPK", "boats.tpk", "Trains.Tpk", "notes.txt", "README", "x.TPKX", "a.QMX"})
    testsupport::WriteFile(dir + "/" + name, "x");
  ASSERT_EQ(::mkdir((dir + "/sub.TPK").c_str(), 0755), 0);  // directories are never listed
  // A link to a regular file is listed like the file itself.
  ASSERT_EQ(::symlink("CARS.TPK", (dir + "/link.tpk").c_str()), 0);

  struct ListCase {
    const char* pattern;
    Names expected;
  };
  // The pattern has to cover the whole name, so "*.TPK" passes over x.TPKX, yet "*.*" also takes
  // README, which has no dot. Results come in byte order, capitals first, which puts Trains.Tpk
  // ahead of boats.tpk.
  const ListCase cases[] = {
      {"*.TPK", {"CARS.TPK", "Trains.Tpk", "boats.tpk", "link.tpk"}},
      {"*.qmx", {"a.QMX"}},
      {"?.QMX", {"a.QMX"}},
      {"??.QMX", {}},
      {"cars.*", {"CARS.TPK"}},
      {"*.*", {"CARS.TPK", "README", "Trains.Tpk", "a.QMX", "boats.tpk", "link.tpk", "notes.txt", "x.TPKX"}},
      {"readme", {"README"}},
      {"*t*s*", {"Trains.Tpk", "boats.tpk", "notes.txt"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(ListFiles(dir, c.pattern), c.expected);
  }
  EXPECT_EQ(ListFiles(dir + "/missing", "*"), Names{});
}

TEST(FileNames, FindsExistingFilesIgnoringCase) {
  std::string dir = testsupport::MakeTempDir("find");
  testsupport::WriteFile(dir + "/Short.dbf", "x");
  // These two names differ only in case, so the test needs a file system that tells them apart.
  testsupport::WriteFile(dir + "/Two.TXT", "x");
  testsupport::WriteFile(dir + "/two.txt", "x");
  // The answer carries the spelling found on disk, not the one asked for.
  EXPECT_EQ(FindFileIgnoringCase(dir + "/SHORT.DBF"), dir + "/Short.dbf");
  EXPECT_EQ(FindFileIgnoringCase(dir + "/two.txt"), dir + "/two.txt");  // as written wins
  EXPECT_EQ(FindFileIgnoringCase(dir + "/TWO.txt"), dir + "/Two.TXT");  // else first by byte order
  EXPECT_EQ(FindFileIgnoringCase(dir + "/none.dbf"), std::nullopt);
  // A directory is not a match, even when its name is written exactly.
  EXPECT_EQ(FindFileIgnoringCase(dir), std::nullopt);
  EXPECT_TRUE(RegularFileExists(dir + "/short.DBF"));
  EXPECT_FALSE(RegularFileExists(dir + "/missing/short.DBF"));
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_FALSE(DirectoryExists(dir + "/Short.dbf"));
  EXPECT_TRUE(MakeDirectory(dir + "/New.DIR"));
  // An existing directory counts as a failure, so false does not mean that the directory is
  // absent.
  EXPECT_FALSE(MakeDirectory(dir + "/New.DIR"));
  EXPECT_TRUE(DeleteFile(dir + "/Short.dbf"));
  EXPECT_FALSE(DeleteFile(dir + "/Short.dbf"));
}

}  // namespace
