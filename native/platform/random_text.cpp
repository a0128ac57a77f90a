#include "platform/random_text.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace tandemix {

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  std::size_t filled = 0;
  while (filled < bytes) {
    const ssize_t n = getrandom(buf.data() + filled, bytes - filled, 0);
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      // A kernel without getrandom: its device gives the same bytes.
      std::ifstream device("/dev/urandom", std::ios::binary);
      device.read(reinterpret_cast<char*>(buf.data() + filled), static_cast<std::streamsize>(bytes - filled));
      if (!device) std::abort();  // no random source at all: never hand out guessable logins
      filled = bytes;
    }
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char b : buf) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

}  // namespace tandemix
