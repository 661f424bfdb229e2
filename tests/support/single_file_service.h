#pragma once
// A file service whose every name opens the same bytes in memory, handed out
// as MemoryInputFile does (in short pieces, failing part-way when asked).

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/memory_input_file.h"
#include "support/read_only_file_service.h"

namespace kaldrex::testing {

class SingleFileService : public ReadOnlyFileService {
 public:
  explicit SingleFileService(std::string_view bytes, std::size_t piece = std::numeric_limits<std::size_t>::max(),
                             std::optional<std::size_t> fail_at = std::nullopt)
      : Bytes_(bytes), Piece_(piece), FailAt_(fail_at) {}

  // The bytes of the files opened from now on.
  void Replace(std::string_view bytes) { Bytes_ = bytes; }

  OpenedFile OpenForReading(const std::string&) override {
    return {std::make_unique<MemoryInputFile>(std::string(Bytes_), Piece_, FailAt_), {}};
  }
  FileContents ReadWholeFile(const std::string&) override { return {std::string(Bytes_), {}}; }

 private:
  std::string_view Bytes_;
  std::size_t Piece_;
  std::optional<std::size_t> FailAt_;
};

}  // namespace kaldrex::testing
