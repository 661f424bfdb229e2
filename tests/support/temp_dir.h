#pragma once
// A fresh directory under the system's temporary directory, removed with all
// it holds when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace kaldrex::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return Path_; }
  std::filesystem::path operator/(std::string_view name) const { return Path_ / name; }

  // Writes bytes to the file name (relative to the directory) and returns its path.
  std::filesystem::path WriteFile(std::string_view name, std::string_view bytes) const;
  std::string ReadFile(std::string_view name) const;

 private:
  std::filesystem::path Path_;
};

// Makes a directory current for its lifetime, then returns to the one before.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& directory);
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
  ~ScopedCurrentDirectory();

 private:
  std::filesystem::path Previous_;
};

}  // namespace kaldrex::testing
