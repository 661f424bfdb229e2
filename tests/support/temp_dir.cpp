/*
 * Makes a uniquely named directory for a test and switches the working directory for a scope,
 * undoing both in destructors. The clean-up calls there take an error_code, so a step that fails
 * is passed over instead of throwing out of a destructor.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kaldrex::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kaldrex-test-XXXXXX").string();
  // mkdtemp replaces the X's in pattern's own buffer, so Path_ is taken from it afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  Path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; open them up so they can go.
  for (auto it = std::filesystem::recursive_directory_iterator(Path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, and so would the permission change: without the second test a
    // link could alter a directory outside this one. The bits are added before the iterator steps
    // on, since that step is what enters the directory.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
  }
  std::filesystem::permissions(Path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(Path_, ignored);
}

std::filesystem::path TempDir::WriteFile(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path file = Path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing brings a failed write to light here; a failed open shows too, as the stream is
  // already in a failed state.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string TempDir::ReadFile(std::string_view name) const {
  // A file that cannot be opened reads as an empty string, with no exception.
  std::ifstream in(Path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::filesystem::path& directory)
    : Previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(Previous_, ignored);
}

}  // namespace kaldrex::testing
