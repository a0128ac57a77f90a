#pragma once
// Test helper: the whole content of a file, as bytes; empty when it cannot be read.
// Include as "../../tests/support/file_bytes.h".

#include <fstream>
#include <iterator>
#include <string>

namespace tandemix::test_support {

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tandemix::test_support
