#include "catalogue/early_reads.h"

#include <algorithm>

namespace kaldrex {

namespace {

// Places in a worker's Read: the rest of the 32 bits of an index entry.
constexpr unsigned kWorkerBits = 8;
constexpr std::uint32_t kMostPerWorker = (std::uint32_t{1} << (32 - kWorkerBits)) - 1;
// Offsets into a worker's texts are 32 bits.
constexpr std::size_t kMostTextBytes = std::size_t{0xFFFFFFFF} - 64;

}  // namespace

void EarlyReads::Prepare(std::size_t room, unsigned workers) {
  Room_ = room;
  Workers_.resize(std::min<unsigned>(workers, 1u << kWorkerBits));
}

void EarlyReads::Examined(unsigned worker, std::span<const DirectoryEntry> entries, std::size_t first) {
  if (worker >= Workers_.size()) return;
  Worker& mine = Workers_[worker];
  try {
    // Its share of the room made: enough for a ring, when it is large.
    if (!mine.Reader) mine.Reader.emplace(Files_, Room_ / Workers_.size());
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
        if (mine.Reads.size() >= kMostPerWorker || mine.Texts.size() >= kMostTextBytes ||
            (Cancel_ != nullptr && Cancel_->Requested()))
          return;
        try {
          const std::string text = mine.Reader->ReadDescription(*regular[next].Name, regular[next].ListedSize);
          const auto offset = static_cast<std::uint32_t>(mine.Texts.size());
          mine.Texts += text;
          mine.Reads.push_back({positions[next], offset, static_cast<std::uint8_t>(text.size())});
        } catch (...) {
          // Read again in its turn, which tells how it fails.
        }
      }
    }
  } catch (...) {
    // No memory for the reader or its lists: the rest are read in their turn.
  }
}

void EarlyReads::Done(unsigned worker) noexcept {
  if (worker < Workers_.size()) Workers_[worker].Reader.reset();
}

std::size_t EarlyReads::Index() {
  std::size_t count = 0;
  for (const Worker& worker : Workers_) count += worker.Reads.size();
  if (count == 0) return 0;
  At_.assign(Room_, kNone);
  for (std::uint32_t worker = 0; worker < Workers_.size(); ++worker) {
    const std::vector<Read>& reads = Workers_[worker].Reads;
    for (std::uint32_t place = 0; place < reads.size(); ++place)
      if (reads[place].Position < Room_) At_[reads[place].Position] = (place << kWorkerBits) | worker;
  }
  return count;
}

std::optional<std::string_view> EarlyReads::Take(std::uint32_t position) const {
  if (position >= At_.size() || At_[position] == kNone) return std::nullopt;
  const std::uint32_t at = At_[position];
  const Worker& worker = Workers_[at & ((1u << kWorkerBits) - 1)];
  const Read& read = worker.Reads[at >> kWorkerBits];
  return std::string_view(worker.Texts).substr(read.Offset, read.Length);
}

}  // namespace kaldrex
