#pragma once
// Test helper: this process's own command line, for tests that run the application's event loop
// (and restart it) with the arguments the test program was started with.
// Include as "../../tests/support/own_arguments.h".

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tandemix::test_support {

// The arguments as the process was started, argv[0] first.
class OwnArguments {
 public:
  OwnArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    for (std::size_t start = 0; start < all.size();) {
      const std::size_t end = all.find('\0', start);
      args_.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    for (auto& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
  }
  OwnArguments(const OwnArguments&) = delete;
  OwnArguments& operator=(const OwnArguments&) = delete;
  int argc() const { return static_cast<int>(args_.size()); }
  char** argv() { return argv_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

}  // namespace tandemix::test_support
