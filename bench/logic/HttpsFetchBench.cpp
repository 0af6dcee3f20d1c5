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
// Each case runs three times; the summary gives min/median/max of MB/s (MB = 10^6 bytes)
// or of pages per second. --quick (or TRAWL_BENCH_QUICK=1) makes the large page 20 MB and
// the small fetches 100. Files go to a fresh directory under TRAWL_BENCH_DIR (default /tmp).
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

void Record(benchmark::State& state, const std::string& name, double amount, double seconds,
            const char* unit) {
  state.SetIterationTime(seconds);
  Rates& r = g_rates[name];
  r.unit = unit;
  r.values.push_back(amount / seconds);
  state.counters[unit] = r.values.back();
}

std::string Host() { return "localhost:" + std::to_string(g_nginx->Port()); }

void LargeTrawl(benchmark::State& state) {
  const std::string page = g_dir + "/trawl-page.tmp";
  RunContext run;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const long long received = bench::FetchWithTrawl(run, Host(), "/large.bin", page, true);
    const double seconds = bench::Seconds(start);
    if (received < g_largeBytes || bench::FileSize(page) != received) {
      state.SkipWithError("the page file is short");
      return;
    }
    Record(state, "Large/Trawl", static_cast<double>(received) / 1e6, seconds, "MB/s");
  }
}

void LargeCurl(benchmark::State& state) {
  const std::string page = g_dir + "/curl-page.tmp";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!bench::RunCurl({"curl", "-s", "--cacert", g_ca, "-o", page, "https://" + Host() + "/large.bin"})) {
      state.SkipWithError("curl failed (is it installed?)");
      return;
    }
    const double seconds = bench::Seconds(start);
    if (bench::FileSize(page) != g_largeBytes) {
      state.SkipWithError("curl's file is short");
      return;
    }
    Record(state, "Large/curl", static_cast<double>(g_largeBytes) / 1e6, seconds, "MB/s");
  }
}

void SmallTrawl(benchmark::State& state) {
  const std::string page = g_dir + "/trawl-small.tmp";
  RunContext run;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < g_smallFetches; ++i) {
      if (bench::FetchWithTrawl(run, Host(), "/small.html", page, true) <= 0) {
        state.SkipWithError("a small fetch failed");
        return;
      }
    }
    Record(state, "Small/Trawl", g_smallFetches, bench::Seconds(start), "pages/s");
  }
}

void SmallCurlEach(benchmark::State& state) {
  const std::string page = g_dir + "/curl-small.tmp";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < g_smallFetches; ++i) {
      if (!bench::RunCurl(
              {"curl", "-s", "--cacert", g_ca, "-o", page, "https://" + Host() + "/small.html"})) {
        state.SkipWithError("curl failed");
        return;
      }
    }
    Record(state, "Small/curl-each", g_smallFetches, bench::Seconds(start), "pages/s");
  }
}

void SmallCurlOne(benchmark::State& state, bool resume) {
  // One process, every address once, every page into the same file.
  std::vector<std::string> argv = {"curl", "-s", "--cacert", g_ca};
  if (!resume) argv.push_back("--no-sessionid");
  for (int i = 0; i < g_smallFetches; ++i) {
    argv.push_back("-o");
    argv.push_back(g_dir + "/curl-one.tmp");
    argv.push_back("https://" + Host() + "/small.html?" + std::to_string(i));
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!bench::RunCurl(argv)) {
      state.SkipWithError("curl failed");
      return;
    }
    Record(state, resume ? "Small/curl-one" : "Small/curl-fresh", g_smallFetches, bench::Seconds(start),
           "pages/s");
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
  for (auto* b : {benchmark::RegisterBenchmark("Small/Trawl", SmallTrawl),
                  benchmark::RegisterBenchmark("Small/curl-each", SmallCurlEach),
                  benchmark::RegisterBenchmark("Small/curl-one", SmallCurlOne, true),
                  benchmark::RegisterBenchmark("Small/curl-fresh", SmallCurlOne, false),
                  benchmark::RegisterBenchmark("Checksum/markup", ChecksumInMemory, true),
                  benchmark::RegisterBenchmark("Checksum/bytes", ChecksumInMemory, false),
                  benchmark::RegisterBenchmark("Checksum/file", ChecksumFile),
                  benchmark::RegisterBenchmark("Large/Trawl", LargeTrawl),
                  benchmark::RegisterBenchmark("Large/curl", LargeCurl)})
    b->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void PrintSummary() {
  std::printf("\n%-16s %8s %10s %10s %10s\n", "case", "unit", "min", "median", "max");
  for (auto& [name, r] : g_rates) {
    if (r.values.empty()) continue;
    std::sort(r.values.begin(), r.values.end());
    std::printf("%-16s %8s %10.1f %10.1f %10.1f\n", name.c_str(), r.unit, r.values.front(),
                r.values[r.values.size() / 2], r.values.back());
  }
  auto median = [](const char* name) {
    auto found = g_rates.find(name);
    return found == g_rates.end() || found->second.values.empty()
               ? 0.0
               : found->second.values[found->second.values.size() / 2];
  };
  if (median("Large/curl") > 0)
    std::printf("large page, Trawl/curl (medians): %.2f\n", median("Large/Trawl") / median("Large/curl"));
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
