#pragma once
// Test helper around tests/fakes/record: puts the recording fake into a folder under a
// program's name, sets what it answers and reads back what each call received.
// Include from a test as "../../tests/fakes/fake_program.h" (the path from native/<room>/).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/temp_folder.h"

namespace tandemix::fakes {

// A fresh folder below the temporary folder, removed at the end of the scope.
using TempFolder = test_support::TempFolder;

// What one call of the fake received.
struct RecordedCall {
  std::vector<std::string> args;  // without the program's name
  std::string input;              // standard input, byte for byte
  std::map<std::string, std::string> env;  // the variables named by record_env that were set
};

class FakeProgram {
 public:
  // Links the recording fake (or `script`, a path) as `dir`/`name`; `dir` must exist.
  FakeProgram(const std::string& dir, const std::string& name,
              const std::string& script = std::string(TANDEMIX_SOURCE_DIR) + "/tests/fakes/record")
      : path_(dir + "/" + name) {
    ::unlink(path_.c_str());
    if (::symlink(script.c_str(), path_.c_str()) != 0) throw std::runtime_error("symlink " + path_);
  }
  const std::string& path() const { return path_; }

  // What the next calls print and return.
  void set_output(const std::string& text) const { write(".out", text); }
  void set_error(const std::string& text) const { write(".err", text); }
  void set_status(int status) const { write(".status", std::to_string(status)); }
  // Each call records the values of these environment variables (those that are set).
  void record_env(const std::vector<std::string>& names) const {
    std::string text;
    for (const auto& name : names) text += name + "\n";
    write(".env", text);
  }
  // Each later call keeps running after its output until it is killed.
  void hold() const { write(".hold", ""); }

  // Every call so far, oldest first.
  std::vector<RecordedCall> calls() const {
    std::ifstream in(path_ + ".log", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string log = all.str();
    std::vector<RecordedCall> result;
    RecordedCall current;
    size_t pos = 0;
    while (pos < log.size()) {
      const size_t eol = log.find('\n', pos);
      if (eol == std::string::npos) throw std::runtime_error("truncated log " + path_);
      const std::string head = log.substr(pos, eol - pos);
      pos = eol + 1;
      if (head == "E") {
        result.push_back(std::move(current));
        current = {};
        continue;
      }
      if (head.size() < 3 || (head[0] != 'A' && head[0] != 'I' && head[0] != 'V')) {
        throw std::runtime_error("bad log record in " + path_);
      }
      const size_t len = std::stoul(head.substr(2));
      std::string bytes = log.substr(pos, len);
      pos += len + 1;  // the bytes and their closing line feed
      if (head[0] == 'A') {
        current.args.push_back(std::move(bytes));
      } else if (head[0] == 'V') {
        const size_t eq = bytes.find('=');
        current.env[bytes.substr(0, eq)] = bytes.substr(eq + 1);
      } else {
        current.input = std::move(bytes);
      }
    }
    return result;
  }

 private:
  void write(const char* suffix, const std::string& text) const {
    std::ofstream(path_ + suffix, std::ios::binary | std::ios::trunc) << text;
  }
  std::string path_;
};

}  // namespace tandemix::fakes
