#pragma once
// The descriptions of worksheets read while the directory is still being
// listed, for an update that reads every worksheet: each examining thread
// reads the regular files it has just examined. A worksheet whose reading
// fails here is left to be read again in its turn, whose outcome (its
// failure among the others in table order) is then the one that counts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/worksheet_entry.h"
#include "platform/cancel_token.h"
#include "platform/directory_service.h"
#include "platform/file_service.h"
#include "worksheet/worksheet_reader.h"

namespace kaldrex {

class EarlyReads : public ListingVisitor {
 public:
  // Once cancel (when not null) is requested, no more are read.
  EarlyReads(FileService& files, const CancelToken* cancel) : Files_(files), Cancel_(cancel) {}

  void Prepare(std::size_t room, unsigned workers) override;
  void Examined(unsigned worker, std::span<const DirectoryEntry> entries, std::size_t first) override;
  // The worker's reader goes with its thread: a descriptor it holds (its
  // ring's, say) may be in a file table of that thread's own.
  void Done(unsigned worker) noexcept override;

  // Once the listing is over: the number read, and an index of them by
  // position, which Take then hands out.
  std::size_t Index();
  // The description read of the entry at position; null when none was.
  // Valid while this lives.
  std::optional<std::string_view> Take(std::uint32_t position) const;

 private:
  // One description read: where it stands in the listing and in Texts.
  struct Read {
    std::uint32_t Position;
    std::uint32_t Offset;
    std::uint8_t Length;  // a description holds at most 50 characters
  };
  struct Worker {
    std::optional<WorksheetReader> Reader;  // made on the worker's thread
    std::vector<Read> Reads;
    std::string Texts;  // the descriptions one after another: no string of each own
  };
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  FileService& Files_;
  const CancelToken* Cancel_;
  std::vector<Worker> Workers_;
  std::vector<std::uint32_t> At_;  // by position: worker and place in its Read, or kNone
  std::size_t Room_ = 0;
};

}  // namespace kaldrex
