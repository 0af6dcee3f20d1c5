// The Schedule command with Debian's own crontab program. The test process moves into a
// mount namespace of its own and mounts a scratch directory over cron's spool there, so the
// machine's crontabs are never read or touched. Without root, the namespace or cron, it says
// why and is skipped.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/ScriptedInteraction.h"
#include "support/TestSupport.h"
#include "unattended/Crontab.h"
#include "unattended/Schedule.h"
#include "unattended/ScheduleDialog.h"

namespace {

constexpr char kSpool[] = "/var/spool/cron/crontabs";

// An empty scratch spool in place of cron's, for this process and the programs it starts.
std::string ScratchSpool() {
  if (access("/usr/bin/crontab", X_OK) != 0) return "Debian's cron is not installed";
  if (geteuid() != 0) return "needs root to mount a scratch spool over " + std::string(kSpool);
  struct stat st {};
  if (stat(kSpool, &st) != 0) return std::string(kSpool) + " is missing";
  const std::string dir = testsupport::MakeTempDir("spool");
  if (chmod(dir.c_str(), st.st_mode & 07777) != 0 || chown(dir.c_str(), st.st_uid, st.st_gid) != 0)
    return "cannot give the scratch spool cron's owner and mode: " + std::string(std::strerror(errno));
  if (unshare(CLONE_NEWNS) != 0) return "cannot make a mount namespace: " + std::string(std::strerror(errno));
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(dir.c_str(), kSpool, nullptr, MS_BIND, nullptr) != 0)
    return "cannot mount the scratch spool: " + std::string(std::strerror(errno));
  return "";
}

TEST(RealCrontab, TheEntryGoesIntoTheUsersCrontabAndOutAgain) {
  if (const std::string why = ScratchSpool(); !why.empty()) GTEST_SKIP() << why;
  testsupport::ScriptedInteraction ui;
  std::string text, error;
  ASSERT_TRUE(ReadCrontab(&text, &error)) << error;  // the user has none yet
  EXPECT_EQ(text, "");
  ASSERT_TRUE(WriteCrontab("# kept\n15 4 * * * true\n", &error)) << error;

  const std::string project = testsupport::MakeTempDir("realcrontab") + "/Fish 100%.TRW";
  testsupport::ScriptedInteraction::DialogAnswer answer;
  answer.result = platform::kAnswerOk;
  answer.values = {{"1201", "22"}, {"1202", "10"}};
  ui.dialogAnswers.push_back(answer);
  EditSchedule(project, "/usr/bin/trawl");
  ASSERT_EQ(ui.MessageLines(),
            std::vector<std::string>{
                "[Schedule] Fish 100%.TRW will run unattended every day at 22:10, closing when "
                "done."});

  ASSERT_TRUE(ReadCrontab(&text, &error)) << error;
  EXPECT_EQ(text.rfind("# kept\n15 4 * * * true\n10 22 * * * ", 0), 0u) << text;
  Schedule daily;
  daily.hour = 22;
  daily.minute = 10;
  EXPECT_EQ(FindSchedule(text, project), daily);
  EXPECT_NE(text.find("'" + std::string("/usr/bin/trawl") + "' --batch /U /E '"), std::string::npos) << text;
  EXPECT_NE(text.find("Fish 100\\%.TRW'"), std::string::npos) << text;

  ui.dialogAnswers.push_back({kIdScheduleRemove, {}, {}});
  EditSchedule(project, "/usr/bin/trawl");
  ASSERT_TRUE(ReadCrontab(&text, &error)) << error;
  EXPECT_EQ(text, "# kept\n15 4 * * * true\n");
}

}  // namespace
