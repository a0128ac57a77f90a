#pragma once
// Test helper: disk image files named .dmg, made with the system's own tools: an ext4 or a
// squashfs file system holding given files, and a compressed image (zlib runs behind the
// "koly" trailer, as the image tool of the original platform writes them) packed from a raw one.
// Include as "../../tests/support/disk_image_files.h"; the test links zlib.

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base64.h"
#include "platform/child_process.h"

namespace tandemix::test_support {

// Runs the program to its end; "" on success, else what it said.
inline std::string run_tool(const std::string& program, std::vector<std::string> args) {
  ChildRequest request;
  request.program = program;
  request.args = std::move(args);
  auto outcome = run_child(std::move(request));
  if (!outcome) return program + ": " + outcome.error().text();
  if (!outcome.value().succeeded()) return program + ": " + outcome.value().err + outcome.value().out;
  return "";
}

// A folder `dir` holding the files (name -> content).
inline void write_files(const std::string& dir, const std::map<std::string, std::string>& files) {
  std::filesystem::create_directories(dir);
  for (const auto& [name, content] : files) std::ofstream(dir + "/" + name, std::ios::binary) << content;
}

// An ext4 file system of 8 MiB with the folder's files; "" on success.
inline std::string make_ext4_image(const std::string& image, const std::string& dir) {
  if (auto failed = run_tool("/usr/bin/truncate", {"-s", "8M", image}); !failed.empty()) return failed;
  return run_tool("/sbin/mkfs.ext4", {"-q", "-d", dir, image});
}

// A squashfs file system with the folder's files; "" on success.
inline std::string make_squashfs_image(const std::string& image, const std::string& dir) {
  return run_tool("/usr/bin/mksquashfs", {dir, image, "-quiet", "-noappend", "-no-progress"});
}

namespace udif {

inline void put32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
inline void put64(std::string& out, std::size_t at, std::uint64_t v) {
  put32(out, at, static_cast<std::uint32_t>(v >> 32));
  put32(out, at + 4, static_cast<std::uint32_t>(v));
}

}  // namespace udif

// Packs the raw image (a whole number of 512-byte sectors) into a compressed image: one zlib
// run per 256 KiB, a table of runs in the property list, the trailer at the end. "" on success.
inline std::string make_compressed_image(const std::string& raw, const std::string& image) {
  std::ifstream in(raw, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string bytes = all.str();
  if (bytes.empty() || bytes.size() % 512 != 0) return "the raw image must be whole sectors";
  constexpr std::size_t kRun = 256 * 1024;
  std::string data;
  std::vector<std::string> runs;
  for (std::size_t at = 0; at < bytes.size(); at += kRun) {
    const std::size_t size = std::min(kRun, bytes.size() - at);
    uLongf packed_size = compressBound(size);
    std::string packed(packed_size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                 reinterpret_cast<const Bytef*>(bytes.data() + at), size) != Z_OK) {
      return "zlib failed";
    }
    std::string run(40, '\0');
    udif::put32(run, 0, 0x80000005);  // zlib
    udif::put64(run, 8, at / 512);
    udif::put64(run, 16, size / 512);
    udif::put64(run, 24, data.size());
    udif::put64(run, 32, packed_size);
    runs.push_back(run);
    data.append(packed.data(), packed_size);
  }
  std::string end(40, '\0');
  udif::put32(end, 0, 0xffffffff);
  udif::put64(end, 8, bytes.size() / 512);
  runs.push_back(end);

  std::string table(0xCC, '\0');
  table.replace(0, 4, "mish");
  udif::put32(table, 4, 1);
  udif::put64(table, 16, bytes.size() / 512);
  udif::put32(table, 0xC8, static_cast<std::uint32_t>(runs.size()));
  for (const auto& run : runs) table += run;

  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "<key>resource-fork</key>\n<dict>\n<key>blkx</key>\n<array>\n<dict>\n"
      "<key>Data</key>\n<data>" + tandemix::base64_encode(table) + "</data>\n"
      "<key>Name</key>\n<string>whole disk</string>\n</dict>\n</array>\n</dict>\n</dict>\n</plist>\n";
  std::string trailer(512, '\0');
  trailer.replace(0, 4, "koly");
  udif::put32(trailer, 4, 4);
  udif::put32(trailer, 8, 512);
  udif::put64(trailer, 32, data.size());      // the data fork: offset 0, this long
  udif::put64(trailer, 0xD8, data.size());    // the property list follows it
  udif::put64(trailer, 0xE0, plist.size());
  udif::put64(trailer, 0x1EC, bytes.size() / 512);
  std::ofstream(image, std::ios::binary | std::ios::trunc) << data << plist << trailer;
  return "";
}

}  // namespace tandemix::test_support
