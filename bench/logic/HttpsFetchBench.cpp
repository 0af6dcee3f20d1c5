// Benchmark of HTTPS on loopback, nginx serving TLS with a certificate from a test CA made
// with the openssl command (TestCertificates of the test support library):
//   Large/Trawl       one 200 MB page with our client as a search run drives it
//   Large/curl        the same page with `curl -s --cacert CA -o FILE`
//   Small/Trawl       1000 small pages in a row, one connection and handshake each
//   Small/curl-each   the same with one curl process per page
//   Small/curl-one    the same with one curl process for all (nginx closes every connection,
//                     so each page is a new handshake; curl resumes its TLS sessions)
//   Small/curl-fresh  the same with --no-sessionid: a full handshake each, as ours
//   Checksum/markup   the content watch's checksum of a 10 MB HTML page in memory
//   Checksum/bytes    the same page counted as bytes (a page that is no markup)
//   Checksum/file     ReadPageContent of a 10 MB saved response (reading the file included)
// The fetches of a kind run in turns (ours, then curl's, in each run), every page into a
// new file of its own, removed once timed. Each case runs three times; the summary gives
// min/median/max of MB/s (MB = 10^6 bytes) or of pages per second, and of the ratio of
// ours to curl's in each run. --quick (or TRAWL_BENCH_QUICK=1) makes the large page 20 MB
// and the small fetches 100. Files go to a fresh directory under TRAWL_BENCH_DIR (default
// /tmp).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Fetching.h"
#include "platform/SettingsFile.h"
#include "search/ContentWatch.h"
#include "search/RunContext.h"
#include "support/HttpServers.h"
#include "support/TestSupport.h"
#include "support/TlsPeers.h"

namespace {

constexpr int kIterations = 3;
constexpr long long kChecksumBytes = 10LL * 1000 * 1000;

long long g_largeBytes = 200LL * 1000 * 1000;
int g_smallFetches = 1000;
std::string g_dir;
std::string g_ca;
std::unique_ptr<testsupport::NginxServer> g_nginx;
std::string g_page;  // the 10 MB HTML page of the checksum cases

// Per case: the rate of each iteration, and its unit.
struct Rates {
  std::vector<double> values;
  const char* unit = "MB/s";
};
std::map<std::string, Rates> g_rates;

// A page of ordinary markup: paragraphs, links, attributes, comments, a script now and then.
std::string HtmlPage(long long bytes) {
  std::string page =
      "<!DOCTYPE html><html><head><title>Trout</title><style>p{margin:0}</style></head><body>\n";
  for (int i = 0; static_cast<long long>(page.size()) < bytes; ++i) {
    page += "<div class=\"item item-" + std::to_string(i % 17) + "\" data-token=\"a8f3" + std::to_string(i) +
            "\">\n  <h2><a href=\"/fish/" + std::to_string(i) + ".html\">Trout number " + std::to_string(i) +
            "</a></h2>\n  <p>The season opens in <b>May</b>; bring a licence &amp; a net.</p>\n</div>\n";
    if (i % 50 == 0)
      page += "<!-- block " + std::to_string(i) + " --><script>track(" + std::to_string(i) + ");</script>\n";
  }
  return page + "</body></html>\n";
}

// Keeps the rate of one fetch (or checksum) of a run.
void Record(const std::string& name, double amount, double seconds, const char* unit) {
  Rates& r = g_rates[name];
  r.unit = unit;
  r.values.push_back(amount / seconds);
}

// The same for the case's own timed work: the run's time is its time.
void Record(benchmark::State& state, const std::string& name, double amount, double seconds,
            const char* unit) {
  state.SetIterationTime(seconds);
  Record(name, amount, seconds, unit);
  state.counters[unit] = g_rates[name].values.back();
}

// Of each run, ours over theirs.
void RecordRatio(const std::string& name, const std::string& ours, const std::string& theirs) {
  const std::vector<double>& a = g_rates[ours].values;
  const std::vector<double>& b = g_rates[theirs].values;
  if (a.empty() || b.empty()) return;
  Rates& r = g_rates[name];
  r.unit = "ratio";
  r.values.push_back(a.back() / b.back());
}

// count fresh page files named NAME-N.tmp, one for each fetch of a run.
std::vector<std::string> FreshPages(const std::string& name, int count) {
  std::vector<std::string> pages;
  for (int i = 0; i < count; ++i) pages.push_back(bench::FreshPage(g_dir, name));
  return pages;
}

void RemovePages(const std::vector<std::string>& pages) {
  for (const std::string& page : pages) bench::RemovePage(page);
}

std::string Host() { return "localhost:" + std::to_string(g_nginx->Port()); }

// Each run: the large page with ours, then with curl.
void Large(benchmark::State& state) {
  RunContext run;
  for (auto _ : state) {
    const std::string page = bench::FreshPage(g_dir, "trawl-page");
    auto start = std::chrono::steady_clock::now();
    const long long received = bench::FetchWithTrawl(run, Host(), "/large.bin", page, true);
    const double seconds = bench::Seconds(start);
    const long long written = bench::FileSize(page);
    bench::RemovePage(page);
    if (received < g_largeBytes || written != received) {
      state.SkipWithError("the page file is short");
      return;
    }
    Record(state, "Large/Trawl", static_cast<double>(received) / 1e6, seconds, "MB/s");

    const std::string curlPage = bench::FreshPage(g_dir, "curl-page");
    start = std::chrono::steady_clock::now();
    const bool fetched =
        bench::RunCurl({"curl", "-s", "--cacert", g_ca, "-o", curlPage, "https://" + Host() + "/large.bin"});
    const double curlSeconds = bench::Seconds(start);
    const long long curlWritten = bench::FileSize(curlPage);
    bench::RemovePage(curlPage);
    if (!fetched) {
      state.SkipWithError("curl failed (is it installed?)");
      return;
    }
    if (curlWritten != g_largeBytes) {
      state.SkipWithError("curl's file is short");
      return;
    }
    Record("Large/curl", static_cast<double>(g_largeBytes) / 1e6, curlSeconds, "MB/s");
    RecordRatio("Large/Trawl:curl", "Large/Trawl", "Large/curl");
  }
}

// curl fetching every small page once in one process, each into its own file of pages;
// without resume, every handshake is a full one. Whether it succeeded.
bool CurlOne(const std::vector<std::string>& pages, bool resume) {
  std::vector<std::string> argv = {"curl", "-s", "--cacert", g_ca};
  if (!resume) argv.push_back("--no-sessionid");
  for (size_t i = 0; i < pages.size(); ++i) {
    argv.push_back("-o");
    argv.push_back(pages[i]);
    argv.push_back("https://" + Host() + "/small.html?" + std::to_string(i));
  }
  return bench::RunCurl(argv);
}

// Each run: the small pages with ours, then with a curl process each, with one curl
// process for all, and with one process and no resumed sessions.
void Small(benchmark::State& state) {
  RunContext run;
  for (auto _ : state) {
    std::vector<std::string> pages = FreshPages("trawl-small", g_smallFetches);
    auto start = std::chrono::steady_clock::now();
    bool fetched = true;
    for (size_t i = 0; i < pages.size() && fetched; ++i)
      fetched = bench::FetchWithTrawl(run, Host(), "/small.html", pages[i], true) > 0;
    const double seconds = bench::Seconds(start);
    RemovePages(pages);
    if (!fetched) {
      state.SkipWithError("a small fetch failed");
      return;
    }
    Record(state, "Small/Trawl", g_smallFetches, seconds, "pages/s");

    pages = FreshPages("curl-small", g_smallFetches);
    start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < pages.size() && fetched; ++i)
      fetched = bench::RunCurl(
          {"curl", "-s", "--cacert", g_ca, "-o", pages[i], "https://" + Host() + "/small.html"});
    const double eachSeconds = bench::Seconds(start);
    RemovePages(pages);
    if (!fetched) {
      state.SkipWithError("curl failed (is it installed?)");
      return;
    }
    Record("Small/curl-each", g_smallFetches, eachSeconds, "pages/s");
    RecordRatio("Small/Trawl:curl-each", "Small/Trawl", "Small/curl-each");

    for (const bool resume : {true, false}) {
      pages = FreshPages("curl-one", g_smallFetches);
      start = std::chrono::steady_clock::now();
      fetched = CurlOne(pages, resume);
      const double oneSeconds = bench::Seconds(start);
      RemovePages(pages);
      if (!fetched) {
        state.SkipWithError("curl failed");
        return;
      }
      const std::string name = resume ? "Small/curl-one" : "Small/curl-fresh";
      Record(name, g_smallFetches, oneSeconds, "pages/s");
      RecordRatio("Small/Trawl:" + name.substr(6), "Small/Trawl", name);
    }
  }
}

void ChecksumInMemory(benchmark::State& state, bool markup) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    ContentChecksum checksum(markup);
    checksum.Add(g_page.data(), g_page.size());
    benchmark::DoNotOptimize(checksum.Value());
    Record(state, markup ? "Checksum/markup" : "Checksum/bytes", static_cast<double>(g_page.size()) / 1e6,
           bench::Seconds(start), "MB/s");
  }
}

void ChecksumFile(benchmark::State& state) {
  const std::string path = g_dir + "/saved-response.tmp";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const PageContent content = ReadPageContent(path);
    const double seconds = bench::Seconds(start);
    if (content.verdict != PageContent::Verdict::kWhole) {
      state.SkipWithError("the saved response was not read whole");
      return;
    }
    Record(state, "Checksum/file", static_cast<double>(g_page.size()) / 1e6, seconds, "MB/s");
  }
}

void Register() {
  // The small fetches first: the writeback of the large pages' files would slow them.
  for (auto* b : {benchmark::RegisterBenchmark("Small/Trawl-then-curl", Small),
                  benchmark::RegisterBenchmark("Checksum/markup", ChecksumInMemory, true),
                  benchmark::RegisterBenchmark("Checksum/bytes", ChecksumInMemory, false),
                  benchmark::RegisterBenchmark("Checksum/file", ChecksumFile),
                  benchmark::RegisterBenchmark("Large/Trawl-then-curl", Large)})
    b->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void PrintSummary() {
  std::printf("\n%-24s %8s %10s %10s %10s\n", "case", "unit", "min", "median", "max");
  for (const auto& [name, r] : g_rates) {
    if (r.values.empty()) continue;
    const bench::Spread s = bench::SpreadOf(r.values);
    std::printf("%-24s %8s %10.2f %10.2f %10.2f\n", name.c_str(), r.unit, s.min, s.median, s.max);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  if (bench::TakeQuickFlag(argc, argv, &args)) {
    g_largeBytes = 20LL * 1000 * 1000;
    g_smallFetches = 100;
  }
  g_dir = bench::MakeBenchDir("trawl-https-bench");
  if (g_dir.empty()) return 1;
  std::filesystem::create_directory(g_dir + "/root");
  setenv("TRAWL_TEST_TMP", (g_dir + "/servers").c_str(), 1);  // certificates and nginx go there

  int code = 0;
  const testsupport::TestCertificates& certs = testsupport::TestCertificates::Get();
  g_page = HtmlPage(kChecksumBytes);
  testsupport::WriteFile(g_dir + "/saved-response.tmp",
                         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(g_page.size()) + "\r\n\r\n" + g_page);
  testsupport::WriteFile(g_dir + "/root/small.html", HtmlPage(2000));
  if (!certs.error.empty()) {
    std::fprintf(stderr, "%s\n", certs.error.c_str());
    code = 1;
  } else {
    g_ca = certs.caFile;
    // Every connection is closed after its page, so each small fetch is a handshake.
    g_nginx = bench::ServeRandomFile(
        g_dir, g_largeBytes,
        testsupport::NginxOptions{certs.good.certificate, certs.good.key, "    keepalive_timeout 0;\n"});
    if (!g_nginx) code = 1;
  }
  if (code == 0) {
    WriteSettingText("Network", "TrustedCA", g_ca);
    bench::RunFetchBenchmarks(args, Register, PrintSummary);
  }
  g_nginx.reset();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return code;
}
