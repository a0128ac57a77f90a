#pragma once
// Test helper: sets (or, with nullptr / no value, removes) an environment variable for one scope
// and restores its earlier state. Include as "../../tests/support/scoped_env.h".

#include <cstdlib>
#include <optional>
#include <string>

namespace tandemix::test_support {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) setenv(name_.c_str(), value->c_str(), 1); else unsetenv(name_.c_str());
  }
  ScopedEnv(std::string name, const char* value)
      : ScopedEnv(std::move(name), value ? std::optional<std::string>(value) : std::nullopt) {}
  ScopedEnv(std::string name, const std::string& value)
      : ScopedEnv(std::move(name), std::optional<std::string>(value)) {}
  ~ScopedEnv() {
    if (previous_) setenv(name_.c_str(), previous_->c_str(), 1); else unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace tandemix::test_support
