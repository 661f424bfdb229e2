#include "catalogue/early_reads.h"

#include <algorithm>

namespace kaldrex {

namespace {

// Places in a worker's Read: the rest of the 32 bits of an index entry.
constexpr unsigned kWorkerBits = 8;
constexpr std::uint32_t kMostPerWorker = (std::uint32_t{1} << (32 - kWorkerBits)) - 1;

}  // namespace

void EarlyReads::Prepare(std::size_t room, unsigned workers) {
  Room_ = room;
  Workers_.resize(std::min<unsigned>(workers, 1u << kWorkerBits));
}

void EarlyReads::Examined(unsigned worker, std::span<const DirectoryEntry> entries, std::size_t first) {
  if (worker >= Workers_.size()) return;
  Worker& mine = Workers_[worker];
  try {
    if (!mine.Reader) mine.Reader.emplace(Files_);
    std::vector<ListedName> regular;
    std::vector<std::uint32_t> positions;
    for (std::size_t at = 0; at < entries.size(); ++at) {
      if (!entries[at].RegularFile) continue;
      regular.push_back({&entries[at].Name, entries[at].Size});
      positions.push_back(static_cast<std::uint32_t>(first + at));
    }
    for (std::size_t next = 0; next < regular.size();) {
      // As many as the opener opens together, or one.
      const std::size_t ahead = std::max<std::size_t>(mine.Reader->OpenAhead(std::span(regular).subspan(next)), 1);
      for (const std::size_t end = next + ahead; next < end; ++next) {
        if (mine.Read.size() >= kMostPerWorker || (Cancel_ != nullptr && Cancel_->Requested())) return;
        try {
          std::string text = mine.Reader->ReadDescription(*regular[next].Name, regular[next].ListedSize);
          mine.Read.emplace_back(positions[next], std::move(text));
        } catch (...) {
          // Read again in its turn, which tells how it fails.
        }
      }
    }
  } catch (...) {
    // No memory for the reader or its lists: the rest are read in their turn.
  }
}

std::size_t EarlyReads::Index() {
  std::size_t count = 0;
  for (const Worker& worker : Workers_) count += worker.Read.size();
  if (count == 0) return 0;
  At_.assign(Room_, kNone);
  for (std::uint32_t worker = 0; worker < Workers_.size(); ++worker) {
    const auto& read = Workers_[worker].Read;
    for (std::uint32_t place = 0; place < read.size(); ++place)
      if (read[place].first < Room_) At_[read[place].first] = (place << kWorkerBits) | worker;
  }
  return count;
}

std::string* EarlyReads::Take(std::uint32_t position) {
  if (position >= At_.size() || At_[position] == kNone) return nullptr;
  const std::uint32_t at = At_[position];
  return &Workers_[at & ((1u << kWorkerBits) - 1)].Read[at >> kWorkerBits].second;
}

}  // namespace kaldrex
