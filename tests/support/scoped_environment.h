#pragma once
// Sets an environment variable for its lifetime, then puts back what was there.

#include <cstdlib>
#include <optional>
#include <string>

namespace kaldrex::testing {

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    ::setenv(name, value.c_str(), 1);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    if (before_) {
      ::setenv(name_.c_str(), before_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  // What the variable held before, if it was set.
  const std::optional<std::string>& before() const { return before_; }

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace kaldrex::testing
