// The icon renderer against `gio list -a standard::icon` on one folder of 1,000 files of ten
// types: 32-pixel PNG icons for every file (what a pane asks for) against GIO naming each file's
// icon. After a warm-up, five alternating rounds; prints the median times and their ratio
// (target <= 5x). Runs without a display (the renderer then uses a theme of its own). Exits 1
// when the target is missed.
//
// Usage: bench_file_icon [folder]   (default /var/tmp/tx-bench-file-icon; made when missing and
// removed again afterwards unless it was given)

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
#include "platform/child_process.h"

namespace {

using tandemix::bench::median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 1000;

struct Kind {
  const char* extension;
  const char* content;
};
// Ten types, each with a start that matches its name, as real files have.
const Kind kKinds[] = {
    {"txt", "plain words\n"},          {"pdf", "%PDF-1.4\n"},           {"png", "\x89PNG\r\n\x1a\n"},
    {"jpg", "\xff\xd8\xff\xe0"},       {"zip", "PK\x03\x04"},           {"html", "<!DOCTYPE html>\n"},
    {"c", "int main(void) {}\n"},      {"json", "{\"a\": 1}\n"},        {"mp3", "ID3\x03\x00"},
    {"sh", "#!/bin/sh\necho hi\n"},
};

bool prepare(const std::string& dir) {
  fs::create_directories(dir);
  for (int i = 0; i < kFiles; ++i) {
    const Kind& kind = kKinds[i % 10];
    std::ofstream(dir + "/file-" + std::to_string(i) + "." + kind.extension, std::ios::binary) << kind.content;
  }
  return fs::exists(dir + "/file-" + std::to_string(kFiles - 1) + ".sh");
}

std::vector<std::string> files_of(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().string());
  return files;
}

double run_gio(const std::string& dir) {
  tandemix::ChildRequest request;
  request.program = "/usr/bin/gio";
  request.args = {"list", "-a", "standard::icon", dir};
  request.on_out_line = [](std::string_view) {};
  const auto start = Clock::now();
  const auto outcome = tandemix::run_child(request);
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  if (!outcome.ok() || !outcome.value().succeeded()) {
    std::fprintf(stderr, "gio list failed\n");
    std::exit(2);
  }
  return secs;
}

double run_icons(const std::vector<std::string>& files) {
  const auto start = Clock::now();
  for (const std::string& file : files) {
    uint8_t* png = nullptr;
    int32_t len = 0;
    char* err = nullptr;
    if (tx_file_icon_png(file.c_str(), 32, &png, &len, &err) != TX_OK || len <= 0) {
      std::fprintf(stderr, "no icon for %s: %s\n", file.c_str(), err ? err : "");
      std::exit(2);
    }
    std::free(png);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const auto [dir, own_folder] = tandemix::bench::bench_folder(argc, argv, "/var/tmp/tx-bench-file-icon");
  if (!prepare(dir)) {
    std::fprintf(stderr, "cannot prepare %s\n", dir.c_str());
    return 2;
  }
  const std::vector<std::string> files = files_of(dir);
  const double first = run_icons(files);  // warm-up: the theme is read, each icon drawn once
  run_gio(dir);
  std::vector<double> gio_times, ours;
  for (int round = 0; round < 5; ++round) {
    gio_times.push_back(run_gio(dir));
    ours.push_back(run_icons(files));
  }
  if (own_folder) fs::remove_all(dir);
  const double ratio = median(ours) / median(gio_times);
  std::printf("folder: %s (%zu files of ten types)\n", dir.c_str(), files.size());
  std::printf("gio list median:   %.3f s\n", median(gio_times));
  std::printf("icons median:      %.3f s (first round %.3f s)\n", median(ours), first);
  std::printf("ratio:             %.2f (target <= 5)\n", ratio);
  return ratio <= 5.0 ? 0 : 1;
}
