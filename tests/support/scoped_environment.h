#pragma once
// Sets an environment variable for its lifetime, then puts back what was there.

#include <cstdlib>
#include <optional>
#include <string>

namespace kaldrex::testing {

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : Name_(name) {
    if (const char* before = std::getenv(name)) Before_ = before;
    ::setenv(name, value.c_str(), 1);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    if (Before_) {
      ::setenv(Name_.c_str(), Before_->c_str(), 1);
    } else {
      ::unsetenv(Name_.c_str());
    }
  }

  // What the variable held before, if it was set.
  const std::optional<std::string>& before() const { return Before_; }

 private:
  std::string Name_;
  std::optional<std::string> Before_;
};

}  // namespace kaldrex::testing
