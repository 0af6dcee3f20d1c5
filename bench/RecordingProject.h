// A project for runs that record many links: searches of one subject, each against its
// own page of links (5000 unless told) served by nginx on 127.0.0.1, and the unattended
// run's waits and programs switched off, for the built trawl in batch mode.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Profile.h"
#include "results/ResultsTable.h"
#include "tests/support/HttpServers.h"
#include "tests/support/ProjectFixture.h"
#include "tests/support/TestSupport.h"

namespace bench {

class RecordingProject {
 public:
  static constexpr int kLinks = 5000;
  static std::string LinkUrl(int search, int i) {
    return "http://results.example/s" + std::to_string(search) + "/item-" + std::to_string(i) + ".html";
  }
  static std::string LinkTitle(int search, int i) {
    return "Result " + std::to_string((i * 7919) % kLinks) + " of search " + std::to_string(search);
  }

  // dir: a fresh directory whose home/ is the program directory (bench::MakeBenchDir).
  RecordingProject(std::string dir, int searches, int links = kLinks)
      : m_dir(std::move(dir)), m_searches(searches), m_links(links) {
    home = m_dir + "/home";
  }
  int Links() const { return m_links; }

  // Writes the pages and starts nginx; false when it does not start.
  bool Start() {
    if (!testsupport::NginxServer::Available()) return false;
    const std::string root = m_dir + "/www";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(home);
    for (int k = 0; k < m_searches; ++k) {
      std::string page = "<html><body>\n";
      for (int i = 0; i < m_links; ++i)
        page += "<a href=\"" + LinkUrl(k, i) + "\">" + LinkTitle(k, i) + "</a>\n";
      page += "</body></html>\n";
      testsupport::WriteFile(root + "/page" + std::to_string(k) + ".html", page);
    }
    m_nginx = std::make_unique<testsupport::NginxServer>(root);
    if (m_nginx->Port() == 0) return false;
    m_server = "127.0.0.1:" + std::to_string(m_nginx->Port());
    return platform::WriteProfileString(home + "/trawl.INI", "trawl", "Install", "1700000000");
  }
  void Stop() { m_nginx.reset(); }

  // (Re)writes the project NAME.TRW with an empty data directory and its one subject.
  void Write(const std::string& name) {
    std::filesystem::remove_all(m_dir + "/" + name + ".DIR");
    project = testsupport::WriteProject(m_dir, name, "Recording");
    data = m_dir + "/" + name + ".DIR";
    for (const char* key : {"PreRunOn", "PostRunOn", "DelayOn"})
      (void)platform::WriteProfileString(project, "U", key, "0");
    std::string subject = "[Header]\r\nTitle=Recording\r\n";
    for (int k = 0; k < m_searches; ++k)
      subject += "[" + std::to_string(k + 1) + "]\r\nTitle=Search " + std::to_string(k) +
                 "\r\nType=GET\r\nScheme=http\r\nServer=" + m_server + "\r\nURL=/page" + std::to_string(k) +
                 ".html\r\n";
    testsupport::WriteFile(data + "/RECORD1.TPK", subject);
  }

  // The results table of the project Write made last, without extension.
  std::string TableBase() const { return results::ResultsTablePath(data, project); }

  // The command line and environment of an unattended batch run of the project.
  std::vector<std::string> Command() const {
    return {testsupport::BinDir() + "/trawl", "--batch", "/U", "/E", project};
  }
  std::vector<std::string> Environment() const {
    return {"TRAWL_HOME=" + home, "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
  }

  std::string home, project, data;

 private:
  std::string m_dir;
  int m_searches;
  int m_links;
  std::string m_server;
  std::unique_ptr<testsupport::NginxServer> m_nginx;
};

}  // namespace bench
