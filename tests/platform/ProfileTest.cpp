// The profile functions on real files: reading with defaults and limits, edits that keep
// every other line as it was, failed writes, and several processes writing at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "platform/ProfileFaults.h"
#include "support/TestSupport.h"

namespace {

using namespace platform;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The content is a std::string because one case holds a NUL byte, which a plain C string would end
// at. The limit maxLength counts bytes and applies to the default as well as to a value found in
// the file.
struct ReadCase {
  const char* name;
  std::string content;
  const char* section;
  const char* key;
  const char* defaultValue;
  size_t maxLength;
  const char* expected;
};

// Names match without regard to case, and the first match wins for sections and for keys; a later
// section of the same name is not searched even when the first lacks the key. The default stands
// in for a missing key only, so "k=" reads as empty. In the UTF-8 case a limit of 2 would split
// the two-byte character after "a", so only "a" comes back. The binary case passes its length, 16,
// to keep the bytes after the NUL.
const std::vector<ReadCase> kReadCases = {
    {"crlf", "[Header]\r\nTitle=Cars\r\n", "Header", "Title", "-", 80, "Cars"},
    {"lf", "[Header]\nTitle=Cars\n", "Header", "Title", "-", 80, "Cars"},
    {"no final newline", "[Header]\r\nTitle=Cars", "Header", "Title", "-", 80, "Cars"},
    {"blanks around names and =", "  [ Header ]  \r\n  Title   =   Cars and vans \t\r\n", "Header", "Title",
     "-", 80, "Cars and vans"},
    {"odd case", "[hEaDeR]\r\ntItLe=Cars\r\n", "HEADER", "title", "-", 80, "Cars"},
    {"first section wins", "[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n", "A", "k", "-", 80, "1"},
    {"later duplicate section unseen", "[A]\r\nk=1\r\n[a]\r\nj=3\r\n", "A", "j", "-", 80, "-"},
    {"first key wins", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "-", 80, "1"},
    {"key of another section", "[A]\r\nk=1\r\n[B]\r\n", "B", "k", "dflt", 80, "dflt"},
    {"missing section", "[A]\r\nk=1\r\n", "C", "k", "dflt", 80, "dflt"},
    {"empty value is a value", "[A]\r\nk=\r\n", "A", "k", "dflt", 80, ""},
    {"comment is no key", "[A]\r\n;k=1\r\n", "A", "k", "dflt", 80, "dflt"},
    {"value with =", "[A]\r\nURL=/cgi?a=b\r\n", "A", "URL", "", 80, "/cgi?a=b"},
    {"cut to max", "[A]\r\nk=abcdef\r\n", "A", "k", "", 3, "abc"},
    {"default cut to max", "", "A", "k", "abcdef", 2, "ab"},
    {"cut keeps whole utf-8", "[A]\r\nk=a\xC3\xA9z\r\n", "A", "k", "", 2, "a"},
    {"byte order mark", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "-", 80, "1"},
    {"keys before any section", "k=0\r\n[A]\r\nk=1\r\n", "A", "k", "-", 80, "1"},
    {"binary line is skipped", std::string("[A]\r\nk\0=2\r\nk=1\r\n", 16), "A", "k", "-", 80, "1"},
    {"empty file", "", "A", "k", "dflt", 80, "dflt"},
};

TEST(Profile, ReadsEachForm) {
  std::string dir = testsupport::MakeTempDir("read");
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/case.INI";
    WriteFile(path, c.content);
    EXPECT_EQ(GetProfileString(path, c.section, c.key, c.defaultValue, c.maxLength), c.expected);
    EXPECT_EQ(ReadFile(path), c.content);  // a read never changes the file
  }
}

// Reading must not create the file as a side effect, whichever type is asked for.
TEST(Profile, MissingFileReadsDefaults) {
  std::string path = testsupport::MakeTempDir("missing") + "/none.INI";
  EXPECT_EQ(GetProfileString(path, "A", "k", "dflt", 80), "dflt");
  EXPECT_EQ(GetProfileInt(path, "A", "k", 42), 42);
  EXPECT_FALSE(testsupport::Exists(path));
}

TEST(Profile, ReadsIntegersAsThePlatformDid) {
  struct IntCase {
    const char* value;
    long expected;
  };
  // Parsing skips leading blanks, takes a sign and stops at the first character that is no digit,
  // so "12ab" is 12. A value too large for a long is held at the largest one.
  const IntCase cases[] = {
      {"8080 ", 8080}, {"12ab", 12}, {" -7", -7}, {"+3", 3},
      {"ab", 0},       {"", 0},      {"0", 0},    {"99999999999999999999999", 9223372036854775807L}};
  std::string path = testsupport::MakeTempDir("int") + "/int.INI";
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.value);
    WriteFile(path, std::string("[A]\r\nn=") + c.value + "\r\n");
    // The default of 5 differs from every expected number, so the 0 for "ab" and for an empty
    // value shows that a key that is present never falls back to the default.
    EXPECT_EQ(GetProfileInt(path, "A", "n", 5), c.expected);
  }
  EXPECT_EQ(GetProfileInt(path, "A", "other", 5), 5);
}

enum class Op { kWrite, kRemoveKey, kRemoveSection };

// For the removals the unused key or value is an empty string. An empty before means that the file
// does not exist when the edit starts, not that it is empty.
struct EditCase {
  const char* name;
  std::string before;
  Op op;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// A replaced line keeps its key spelling and its own line ending, even a missing one, but loses
// the blanks around "=": "TITLE = Old" becomes "TITLE=New". A new section is written with CR LF
// even into a file of LF lines, after a blank line. Writing changes only the first of duplicate
// keys, whereas removing takes every one. Removing a section also takes the blank lines before the
// next header.
const std::vector<EditCase> kEditCases = {
    {"create file", "", Op::kWrite, "Header", "Title", "Cars", "[Header]\r\nTitle=Cars\r\n"},
    {"replace keeps key spelling and lf", "[header]\n; note\nTITLE = Old\nDir=x\n", Op::kWrite, "HEADER",
     "title", "New", "[header]\n; note\nTITLE=New\nDir=x\n"},
    {"append at end of section before blank lines", "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n", Op::kWrite, "a", "n",
     "3", "[A]\r\nk=1\r\nn=3\r\n\r\n[B]\r\nj=2\r\n"},
    {"append to last line without newline", "[A]\r\nk=1", Op::kWrite, "A", "n", "3", "[A]\r\nk=1\r\nn=3\r\n"},
    {"replace last line without newline", "[A]\nk=1", Op::kWrite, "A", "k", "2", "[A]\nk=2"},
    {"new section after blank line", "; top\n[A]\nk=1\n", Op::kWrite, "B", "j", "2",
     "; top\n[A]\nk=1\n\r\n[B]\r\nj=2\r\n"},
    {"unknown lines kept", "[A]\r\nnonsense line\r\n\x01\x02\r\nk=1\r\n", Op::kWrite, "A", "k", "2",
     "[A]\r\nnonsense line\r\n\x01\x02\r\nk=2\r\n"},
    {"first duplicate key replaced", "[A]\r\nk=1\r\nk=2\r\n", Op::kWrite, "A", "k", "3",
     "[A]\r\nk=3\r\nk=2\r\n"},
    {"remove key removes every line of it", "[A]\r\nk=1\r\n;c\r\nK=2\r\nj=3\r\n[B]\r\nk=4\r\n",
     Op::kRemoveKey, "a", "k", "", "[A]\r\n;c\r\nj=3\r\n[B]\r\nk=4\r\n"},
    {"remove missing key writes nothing", "[A]\nj=3\n", Op::kRemoveKey, "A", "k", "", "[A]\nj=3\n"},
    {"remove section", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n\r\n[C]\r\ni=3\r\n", Op::kRemoveSection, "b", "", "",
     "[A]\r\nk=1\r\n[C]\r\ni=3\r\n"},
    {"remove section and its duplicates", "[B]\r\nj=2\r\n[A]\r\n[b]\r\nj=4\r\n", Op::kRemoveSection, "B", "",
     "", "[A]\r\n"},
    {"remove missing section writes nothing", "[A]\nk=1\n", Op::kRemoveSection, "Z", "", "", "[A]\nk=1\n"},
};

TEST(Profile, EditsKeepEveryOtherLine) {
  std::string dir = testsupport::MakeTempDir("edit");
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/edit.INI";
    ::unlink(path.c_str());
    // The cases share one path, so the previous file is unlinked first; otherwise "create file"
    // would edit what the case before it left.
    if (!c.before.empty()) WriteFile(path, c.before);
    bool ok = false;
    switch (c.op) {
      case Op::kWrite:
        ok = WriteProfileString(path, c.section, c.key, c.value);
        break;
      case Op::kRemoveKey:
        ok = RemoveProfileKey(path, c.section, c.key);
        break;
      case Op::kRemoveSection:
        ok = RemoveProfileSection(path, c.section);
        break;
    }
    // Removing a key or section that is not there counts as success too.
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadFile(path), c.after);
  }
}

// There is nothing to remove, so both calls succeed, and neither may leave an empty file in place
// of the missing one.
TEST(Profile, RemoveOnMissingFileCreatesNothing) {
  std::string path = testsupport::MakeTempDir("rmmissing") + "/none.INI";
  EXPECT_TRUE(RemoveProfileKey(path, "A", "k"));
  EXPECT_TRUE(RemoveProfileSection(path, "A"));
  EXPECT_FALSE(testsupport::Exists(path));
}

TEST(Profile, RefusesTextThatWouldBreakTheFile) {
  std::string path = testsupport::MakeTempDir("refuse") + "/r.INI";
  WriteFile(path, "[A]\r\nk=1\r\n");
  // Each refused text would read back as something else: a line break would start a new line and
  // here a new section, "]" would end the section name early, "=" would split the key, and a
  // leading ";" would turn the line into a comment. A key must also not be empty.
  EXPECT_FALSE(WriteProfileString(path, "A", "k", "two\r\n[Evil]"));
  EXPECT_FALSE(WriteProfileString(path, "A]", "k", "1"));
  EXPECT_FALSE(WriteProfileString(path, "A", "k=j", "1"));
  EXPECT_FALSE(WriteProfileString(path, "A", "", "1"));
  EXPECT_FALSE(WriteProfileString(path, "A", ";k", "1"));
  EXPECT_EQ(ReadFile(path), "[A]\r\nk=1\r\n");
}

TEST(Profile, SeveralKeysAreWrittenTogetherOrNotAtAll) {
  std::string path = testsupport::MakeTempDir("many") + "/m.INI";
  WriteFile(path, "[A]\r\nk=1\r\n; note\r\n[B]\r\nx=0\r\n");
  // One value that cannot be written: none is.
  EXPECT_FALSE(WriteProfileStrings(path, "A", {{"k", "2"}, {"j", "bad\nvalue"}}));
  EXPECT_EQ(ReadFile(path), "[A]\r\nk=1\r\n; note\r\n[B]\r\nx=0\r\n");
  // The section is found as [A] and "K" replaces the value of "k" in place, keeping the lower-case
  // spelling. Then "j" and "i" are added in the order given, ahead of [B].
  EXPECT_TRUE(WriteProfileStrings(path, "a", {{"j", "3"}, {"K", "2"}, {"i", " 4 "}}));
  // As one write after the other: new keys after the section's last line, the comment too.
  // A value is stored as written, blanks and all; reading drops them.
  EXPECT_EQ(ReadFile(path), "[A]\r\nk=2\r\n; note\r\nj=3\r\ni= 4 \r\n[B]\r\nx=0\r\n");
  EXPECT_EQ(GetProfileString(path, "A", "i", "", 80), "4");
  EXPECT_TRUE(WriteProfileStrings(path, "C", {{"y", "5"}, {"z", "6"}}));
  EXPECT_EQ(ReadFile(path),
            "[A]\r\nk=2\r\n; note\r\nj=3\r\ni= 4 \r\n[B]\r\nx=0\r\n\r\n[C]\r\ny=5\r\nz=6\r\n");
}

TEST(Profile, BinaryFileReadsDefaultsAndIsNotRewritten) {
  std::string path = testsupport::MakeTempDir("binary") + "/garbage.TRW";
  std::string garbage;
  // The multiplier is odd, so each run of 256 bytes holds every byte value once, NUL, line breaks
  // and brackets among them.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  WriteFile(path, garbage);
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_EQ(GetProfileString(path, "Header", "Title", "dflt", 80), "dflt");
  EXPECT_EQ(GetProfileInt(path, "Header", "Count", 9), 9);
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // Equal contents alone would not rule out a rewrite. A replacement by rename would put a
  // different inode under the name.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(path), garbage);
}

TEST(Profile, VeryLongLinesRoundTrip) {
  std::string path = testsupport::MakeTempDir("long") + "/long.INI";
  // One line of 1,048,576 bytes. The second write has to carry it over whole while adding "j", and
  // the read limit is set above its size so that nothing is cut.
  std::string value(1 << 20, 'x');
  ASSERT_TRUE(WriteProfileString(path, "A", "k", value));
  ASSERT_TRUE(WriteProfileString(path, "A", "j", "after"));
  EXPECT_EQ(GetProfileString(path, "A", "k", "", value.size() + 10), value);
  EXPECT_EQ(GetProfileString(path, "A", "j", "", 80), "after");
}

TEST(Profile, RewriteKeepsFileModeAndFollowsLinks) {
  std::string dir = testsupport::MakeTempDir("mode");
  std::string real = dir + "/real.INI";
  std::string link = dir + "/link.INI";
  WriteFile(real, "[A]\r\nk=1\r\n");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  // The target is relative, so it resolves against the link's own directory. Renaming a new file
  // over the link's name would turn the link into a plain file and leave real.INI with the old
  // value.
  ASSERT_EQ(::symlink("real.INI", link.c_str()), 0);
  ASSERT_TRUE(WriteProfileString(link, "A", "k", "2"));
  struct stat st;
  // lstat looks at the link itself, while the stat below follows a path to its file.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(real), "[A]\r\nk=2\r\n");
}

// Runs fn in a child process and returns its exit status.
template <typename Fn>
int InChild(Fn fn) {
  pid_t pid = ::fork();
  // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
  // test process, which would repeat its output.
  if (pid == 0) ::_exit(fn());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal is reported as 100 plus its number, so SIGKILL gives 109 and can't be taken
  // for the 0 or 1 that fn returns.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(Profile, EachFailingStepLeavesTheOldFileWhole) {
  const ProfileStep steps[] = {ProfileStep::kLock,  ProfileStep::kRead, ProfileStep::kCreate,
                               ProfileStep::kWrite, ProfileStep::kSync, ProfileStep::kClose,
                               ProfileStep::kRename};
  const std::string old = "[A]\r\nk=1\r\n[B]\r\nj=2\r\n";
  for (ProfileStep step : steps) {
    for (bool existing : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(step)) + (existing ? " existing" : " new"));
      std::string dir = testsupport::MakeTempDir("faults");
      std::string path = dir + "/f.INI";
      if (existing) WriteFile(path, old);
      // The fault stays set for both calls below and hits the same step in each.
      SetProfileFaultForTesting([step](ProfileStep s) { return s == step; });
      bool written = WriteProfileString(path, "A", "k", "2");
      bool removed = RemoveProfileSection(path, "A");
      SetProfileFaultForTesting({});
      EXPECT_FALSE(written);
      // Removing from a missing file writes nothing, so only the lock and the read can fail.
      EXPECT_EQ(removed, !existing && step != ProfileStep::kLock && step != ProfileStep::kRead);
      EXPECT_EQ(testsupport::DirectoryEntries(dir),
                existing ? std::vector<std::string>{"f.INI"} : std::vector<std::string>{});
      if (existing) {
        EXPECT_EQ(ReadFile(path), old);
      }
      // With the fault cleared a write goes through at once, which shows that the failed calls
      // left no lock held.
      EXPECT_TRUE(WriteProfileString(path, "A", "k", "3"));
      EXPECT_EQ(GetProfileInt(path, "A", "k", 0), 3);
    }
  }
}

TEST(Profile, FailedWriteLeavesTheOldFileWhole) {
  std::string dir = testsupport::MakeTempDir("fail");
  std::string path = dir + "/keep.INI";
  const std::string old = "[A]\r\nk=1\r\n; comment\r\n";
  WriteFile(path, old);
  // The new copy cannot be written past 64 bytes: the write must fail and keep the old file.
  int code = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit is set in a child because a lowered hard limit can't be raised again without
    // privilege. With SIGXFSZ ignored, a write past 64 bytes returns an error instead of killing
    // the process. The old file has 21 bytes and the new copy would need 220.
    struct rlimit limit = {64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return WriteProfileString(path, "A", "k", std::string(200, 'v')) ? 1 : 0;
  });
  // Zero means that WriteProfileString itself returned false; a child killed by the signal would
  // give more than 100.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(path), old);
  // No new copy and no lock file is left behind: only the file remains.
  EXPECT_EQ(testsupport::DirectoryEntries(dir), std::vector<std::string>{"keep.INI"});

  if (::geteuid() != 0) {  // permissions do not stop the superuser
    // Without write permission on the directory no new name can be made in it, although the file's
    // own mode is unchanged.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    EXPECT_FALSE(WriteProfileString(path, "A", "k", "2"));
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(ReadFile(path), old);
  }
}

// Copies that write one file at the same time lose no key, and the lock file each one
// takes is gone once the last has let go.
TEST(Profile, ConcurrentWritersLoseNoKey) {
  const std::string dir = testsupport::MakeTempDir("concurrent");
  std::string path = dir + "/shared.INI";
  WriteFile(path, "; shared by every copy\r\n");
  constexpr int kWriters = 6;
  constexpr int kKeys = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = true;
      for (int k = 0; k < kKeys; ++k) {
        // Six writers with 25 keys each make 150 distinct keys spread over two shared sections, so
        // every write has to keep what the other processes added. Writer 2 stores 2007 under W2K7
        // in [Odd].
        std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
        // The call stands before "&& ok" so that a failed write does not skip the ones after it.
        ok = WriteProfileString(path, k % 2 ? "Odd" : "Even", key, std::to_string(w * 1000 + k)) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
      // The default of -1 matches no stored value, so a lost key shows up as a mismatch.
      EXPECT_EQ(GetProfileInt(path, k % 2 ? "Odd" : "Even", key, -1), w * 1000 + k) << key;
    }
  }
  // Finding the text at position 0 checks that the comment is still the first line, ahead of the
  // sections that were added.
  EXPECT_EQ(ReadFile(path).rfind("; shared by every copy\r\n", 0), 0u);
  EXPECT_EQ(testsupport::DirectoryEntries(dir), std::vector<std::string>{"shared.INI"});
}

}  // namespace
