// The command line: the project file word, its completion, and the switches.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/CommandLine.h"
#include "platform/ProgramPaths.h"
#include "support/TestSupport.h"

namespace {

// Feeds argument lists to ParseArguments and ParseCommandLine and compares the project file and
// switches they yield. The first test needs no files, as its paths are only completed; the next
// two create project files and change the current directory to see where a word is looked up and
// how letter case is handled. The current directory belongs to the whole process, so those tests
// save it first and go back at the end.
struct ArgsCase {
  const char* name;
  std::vector<std::string> args;
  std::string file;  // expected project file; "@" stands for the program directory
  bool unattended;
  bool exitWhenDone;
};

// Only the "@" is cut and the slash stays: "@/MYPROJ.TRW" becomes the program directory followed
// by "/MYPROJ.TRW". An empty string or a real path comes back unchanged.
std::string Expand(const std::string& file) {
  if (file.rfind("@/", 0) == 0) return platform::ProgramDirectory() + file.substr(1);
  return file;
}

TEST(CommandLine, FileWordsAndSwitches) {
  const ArgsCase cases[] = {
      {"bare name goes to the program directory", {"MYPROJ"}, "@/MYPROJ.TRW", false, false},
      {"switch before path", {"/U", "/p/X.TRW"}, "/p/X.TRW", true, false},
      {"switches after path", {"/p/X.TRW", "/U", "/E"}, "/p/X.TRW", true, true},
      {"quoted path with a blank", {"\"/my dir/X.TRW\"", "/E"}, "/my dir/X.TRW", false, true},
      {"path with a blank as one argument", {"/my dir/X.TRW", "/e"}, "/my dir/X.TRW", false, true},
      {"exit switch alone", {"/E"}, "", false, true},
      {"unattended switch alone", {"/u"}, "", true, false},
      {"a path containing /e is only a path", {"/edit/X.TRW"}, "/edit/X.TRW", false, false},
      {"extension added", {"/p/X"}, "/p/X.TRW", false, false},
      {"lower-case extension kept", {"/p/x.trw"}, "/p/x.trw", false, false},
      {"mixed-case extension gets another", {"/p/x.Trw"}, "/p/x.Trw.TRW", false, false},
      {"platform options are not files", {"--batch", "/p/X.TRW"}, "/p/X.TRW", false, false},
      {"empty argument ignored", {"", "/p/X.TRW"}, "/p/X.TRW", false, false},
  };
  for (const ArgsCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line = ParseArguments(c.args);
    EXPECT_EQ(line.projectFile, Expand(c.file));
    EXPECT_EQ(line.unattended, c.unattended);
    EXPECT_EQ(line.exitWhenDone, c.exitWhenDone);
    // A value that no case expects shows that the output is overwritten even when no file is
    // named: {"/E"} returns 0 and leaves an empty string.
    std::string out = "junk";
    EXPECT_EQ(ParseCommandLine(c.args, &out), c.file.empty() ? 0 : 1);
    EXPECT_EQ(out, Expand(c.file));
  }
}

// A file whose name holds a double quote is opened by its name, as a scheduled run passes
// it; where no such file exists, the quotes are the command line's and are dropped.
TEST(CommandLine, AnExistingFileKeepsTheQuotesOfItsName) {
  const std::string dir = testsupport::MakeTempDir("quoted");
  testsupport::WriteFile(dir + "/a\"b\".TRW", "[TRAWL]\n");
  std::string out;
  EXPECT_EQ(ParseCommandLine({dir + "/a\"b\".TRW", "/U"}, &out), 1);
  EXPECT_EQ(out, dir + "/a\"b\".TRW");
  EXPECT_EQ(ParseCommandLine({dir + "/a\"b\""}, &out), 1);
  EXPECT_EQ(out, dir + "/a\"b\".TRW");
  EXPECT_EQ(ParseCommandLine({"\"" + dir + "/x y.TRW\""}, &out), 1);
  EXPECT_EQ(out, dir + "/x y.TRW");
}

TEST(CommandLine, BareNameFoundInCurrentDirectoryFirst) {
  std::string dir = testsupport::MakeTempDir("cwd");
  testsupport::WriteFile(dir + "/myproj.trw", "[TRAWL]\n");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string out;
  EXPECT_EQ(ParseCommandLine({"myproj"}, &out), 1);
  EXPECT_EQ(out, dir + "/myproj.trw");  // found ignoring the case of the added extension
  EXPECT_EQ(ParseCommandLine({"other"}, &out), 1);
  // With no such file in the current directory, the word goes to the program directory, keeping
  // its own case and getting the upper-case extension, though no file exists there either.
  EXPECT_EQ(out, platform::ProgramDirectory() + "/other.TRW");
  ASSERT_EQ(chdir(previous), 0);
}

// Every lookup of an existing project file ignores the letter case of its name: a path,
// a path relative to the current directory, a bare name found in the program directory.
TEST(CommandLine, ExistingFilesAreFoundIgnoringCase) {
  std::string dir = testsupport::MakeTempDir("anycase");
  testsupport::WriteFile(dir + "/lower.trw", "[TRAWL]\n");
  testsupport::WriteFile(dir + "/Mixed.Trw", "[TRAWL]\n");
  testsupport::WriteFile(platform::ProgramDirectory() + "/inhome.trw", "[TRAWL]\n");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const struct {
    std::string word;
    std::string file;
  } cases[] = {
      {"LOWER", dir + "/lower.trw"},
      {"./LOWER", "./lower.trw"},
      {"inhome", platform::ProgramDirectory() + "/inhome.trw"},
      {dir + "/Mixed", dir + "/Mixed.Trw"},
  };
  std::string out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(ParseCommandLine({c.word}, &out), 1);
    EXPECT_EQ(out, c.file);
  }
  EXPECT_EQ(ParseCommandLine({dir + "/LOWER.TRW"}, &out), 1);
  EXPECT_EQ(out, dir + "/lower.trw");
  ASSERT_EQ(chdir(previous), 0);
}

TEST(CommandLine, ExtraFileWordsAndUnknownOptionsAreReported) {
  CommandLine line =
      ParseArguments({"/a/One.TRW", "/b/Two.TRW", "--bogus", "--batch", "--help", "--version"});
  // The first file word wins; later ones are kept in ignored, apart from the options that are not
  // recognised, which go to unknown.
  EXPECT_EQ(line.projectFile, "/a/One.TRW");
  ASSERT_EQ(line.ignored.size(), 1u);
  EXPECT_EQ(line.ignored[0], "/b/Two.TRW");
  ASSERT_EQ(line.unknown.size(), 1u);
  EXPECT_EQ(line.unknown[0], "--bogus");
  EXPECT_TRUE(line.batch);
  EXPECT_TRUE(line.help);
  EXPECT_TRUE(line.version);
}

}  // namespace
