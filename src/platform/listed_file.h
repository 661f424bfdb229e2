#pragma once
// Reading a file on the word of the listing that saw it (see FileOpener::Open):
// opened without waiting, read up to the size listed without asking what it
// is, and asked (fstat) only when more is wanted or it ends before that.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "platform/file_descriptor.h"
#include "platform/file_service.h"

namespace kaldrex {

class ListedFile final : public InputFile {
 public:
  // fd: open on the file, nothing read from it yet; or -1 when the first
  // bytes were read by other means (see Head) and the descriptor is gone,
  // in which case name is opened again in root should more be wanted.
  ListedFile(FileDescriptor fd, int root, std::string name, std::uint64_t listed_size)
      : Fd_(std::move(fd)), Root_(root), Name_(std::move(name)), Listed_(listed_size) {}

  // Room for the first bytes read by other means, and how many came. A
  // read that failed gave none: the plain way then finds out why.
  char* HeadRoom() { return Head_.data(); }
  void SetHead(std::size_t count) { HeadCount_ = count; }

  ReadResult Read(char* buffer, std::size_t size) override;

 private:
  // The descriptor to read the rest through: name opened again, checked and
  // moved to where the head ended.
  std::error_code Reopen();
  // Regular or a directory (then reads go on unbounded), or kNotRegularFile.
  std::error_code Check();

  FileDescriptor Fd_;
  int Root_;
  std::string Name_;
  std::uint64_t Listed_;
  std::uint64_t Offset_ = 0;  // bytes handed out
  bool Checked_ = false;      // known to be a regular file
  std::array<char, kFirstReadBytes> Head_;
  std::size_t HeadCount_ = 0;
};

// Opens name in the directory root (O_NONBLOCK) into a ListedFile; the
// error is the open's.
OpenedFile OpenListedFile(int root, const std::string& name, std::int64_t listed_size);

// A FileOpener of names in the directory root by plain system calls
// (OpenListedFile).
std::unique_ptr<FileOpener> MakePlainOpener(int root);

}  // namespace kaldrex
