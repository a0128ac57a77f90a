#pragma once
// Tests only: writes ZIP archives byte by byte, so that a test can declare what no honest writer
// would (sizes that lie, names that climb out, duplicates, links, a huge entry count).

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tandemix::zip_craft {

struct Entry {
  std::string name;
  std::string data;             // stored as given (already deflated when `deflated`)
  std::uint32_t declared_size;  // the uncompressed size the directory claims
  bool deflated = false;
  std::uint32_t unix_mode = 0100644;
  std::uint32_t crc = 0;
};

// A stored entry whose declared size and checksum match its data.
inline Entry stored(std::string name, std::string data, std::uint32_t unix_mode = 0100644) {
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  const auto size = static_cast<std::uint32_t>(data.size());
  return Entry{std::move(name), std::move(data), size, false, unix_mode, crc};
}

// A deflated entry of `content` that declares `declared_size` instead of its real size.
inline Entry deflated(std::string name, const std::string& content, std::uint32_t declared_size) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, content.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
  return Entry{std::move(name), std::move(out), declared_size, true, 0100644, crc};
}

inline void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

inline void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// Writes the archive: local headers with data, the central directory, the end record; above
// 65535 entries the ZIP64 end record and its locator come first, as real writers do.
inline void write(const std::string& path, const std::vector<Entry>& entries) {
  std::string out, directory;
  for (const Entry& e : entries) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t method = e.deflated ? 8 : 0;
    out += "PK\x03\x04";
    put16(out, 20); put16(out, 0); put16(out, method); put16(out, 0); put16(out, 0x21);
    put32(out, e.crc); put32(out, static_cast<std::uint32_t>(e.data.size())); put32(out, e.declared_size);
    put16(out, static_cast<std::uint32_t>(e.name.size())); put16(out, 0);
    out += e.name;
    out += e.data;
    directory += "PK\x01\x02";
    put16(directory, 0x0314); put16(directory, 20); put16(directory, 0); put16(directory, method);
    put16(directory, 0); put16(directory, 0x21);
    put32(directory, e.crc); put32(directory, static_cast<std::uint32_t>(e.data.size()));
    put32(directory, e.declared_size);
    put16(directory, static_cast<std::uint32_t>(e.name.size())); put16(directory, 0); put16(directory, 0);
    put16(directory, 0); put16(directory, 0); put32(directory, e.unix_mode << 16); put32(directory, offset);
    directory += e.name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  const bool zip64 = entries.size() > 0xffff;
  if (zip64) {
    const auto record_offset = out.size();
    out += "PK\x06\x06";
    put64(out, 44); put16(out, 45); put16(out, 45); put32(out, 0); put32(out, 0);
    put64(out, entries.size()); put64(out, entries.size()); put64(out, directory.size());
    put64(out, directory_offset);
    out += "PK\x06\x07";
    put32(out, 0); put64(out, record_offset); put32(out, 1);
  }
  const std::uint32_t count = zip64 ? 0xffff : static_cast<std::uint32_t>(entries.size());
  out += "PK\x05\x06";
  put16(out, 0); put16(out, 0);
  put16(out, count);
  put16(out, count);
  put32(out, static_cast<std::uint32_t>(directory.size())); put32(out, directory_offset); put16(out, 0);
  std::ofstream(path, std::ios::binary) << out;
}

}  // namespace tandemix::zip_craft
