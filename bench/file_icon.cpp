// The icon renderer against `gio list -a standard::icon` on one folder of 1,000 files of ten
// types: 32-pixel PNG icons for every file (what a pane asks for) against GIO naming each file's
// icon. After a warm-up, five alternating rounds; prints one line: the median times, their ratio
// and whether it meets the target (<= 5x). Exits 1 when not, 2 when a tool or an icon fails.
// Needs no display (the renderer then uses an icon theme of its own).
//
// Usage: bench_file_icon   (no arguments; makes its files in a new folder under $TMPDIR,
// default /var/tmp, and removes that folder afterwards)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bridge/tx_bridge.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tandemix::bench::median;

constexpr int kFiles = 1000;

struct Kind {
  const char* extension;
  const char* content;
};
// Ten types, each with a start that matches its name, as real files have.
const Kind kKinds[] = {
    {"txt", "plain words\n"},     {"pdf", "%PDF-1.4\n"},    {"png", "\x89PNG\r\n\x1a\n"},
    {"jpg", "\xff\xd8\xff\xe0"},  {"zip", "PK\x03\x04"},    {"html", "<!DOCTYPE html>\n"},
    {"c", "int main(void) {}\n"}, {"json", "{\"a\": 1}\n"}, {"mp3", "ID3\x03"},
    {"sh", "#!/bin/sh\necho hi\n"},
};

bool prepare(const std::string& dir, std::vector<std::string>& files) {
  for (int i = 0; i < kFiles; ++i) {
    const Kind& kind = kKinds[i % 10];
    files.push_back(dir + "/file-" + std::to_string(i) + "." + kind.extension);
    std::ofstream out(files.back(), std::ios::binary);
    out << kind.content;
    if (!out) return false;
  }
  return true;
}

double run_gio(const std::string& dir) {
  return tandemix::bench::time_tool("/usr/bin/gio", {"list", "-a", "standard::icon", dir});
}

double run_icons(const std::vector<std::string>& files) {
  const auto start = Clock::now();
  for (const std::string& file : files) {
    uint8_t* png = nullptr;
    int32_t len = 0;
    char* err = nullptr;
    if (tx_file_icon_png(file.c_str(), 32, &png, &len, &err) != TX_OK || len <= 0) {
      std::fprintf(stderr, "bench_file_icon: no icon for %s: %s\n", file.c_str(), err ? err : "");
      std::exit(2);
    }
    std::free(png);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  tandemix::bench::take_no_arguments(argc, "bench_file_icon");
  const std::string made = tandemix::bench::make_own_folder("tx-bench-file-icon");
  std::vector<std::string> files;
  if (!prepare(made, files)) {
    std::fprintf(stderr, "bench_file_icon: cannot write the files in %s\n", made.c_str());
    return 2;
  }
  run_icons(files);  // warm-up: the theme is read and each type's icon drawn once
  run_gio(made);
  std::vector<double> theirs, ours;
  for (int round = 0; round < 5; ++round) {
    theirs.push_back(run_gio(made));
    ours.push_back(run_icons(files));
  }
  using tandemix::bench::info;
  info("file_icon", "files", std::to_string(kFiles) + " of ten types, 32-px icons");
  info("file_icon", "gio list standard::icon median", std::to_string(median(theirs)) + " s");
  info("file_icon", "tx_file_icon_png median", std::to_string(median(ours)) + " s");
  return tandemix::bench::figure("file_icon", "ratio icons / gio list", median(ours) / median(theirs), "", 5.0) ? 0 : 1;
}
