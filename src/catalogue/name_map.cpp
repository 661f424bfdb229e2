#include "catalogue/name_map.h"

#include <algorithm>
#include <cstdint>

#include "catalogue/name_positions.h"
#include "platform/work_sharing.h"

namespace kaldrex {

namespace {

constexpr std::string_view kHeader = "KALDREX names 1\n";

// Below this many records per thread, starting the thread costs more than it
// saves; records are claimed this many at a time.
constexpr std::size_t kLeastRecordsPerThread = 4096;
constexpr std::size_t kRecordsAtOnce = 1024;

}  // namespace

std::string FormatNameMap(const std::vector<WorksheetEntry>& entries) {
  std::size_t size = kHeader.size();
  for (const WorksheetEntry& entry : entries) size += entry.Name.size() + entry.RealName.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  bytes += kHeader;
  for (const WorksheetEntry& entry : entries) {
    bytes.append(entry.Name).push_back('\0');
    bytes.append(entry.RealName).push_back('\0');
  }
  return bytes;
}

std::vector<std::string_view> PreviousStems(std::string_view bytes, const std::vector<WorksheetEntry>& scan,
                                            unsigned threads) {
  std::vector<std::string_view> stems(scan.size());
  if (!bytes.starts_with(kHeader)) return stems;
  bytes.remove_prefix(kHeader.size());
  // Looked up by the files there are now, so the memory used follows the
  // directory, whatever the file holds.
  const auto real_at = [&scan](std::uint32_t at) -> std::string_view { return scan[at].RealName; };
  NamePositions by_real(scan.size());
  {
    HashesAhead hashes(by_real, scan.size(), [&scan](std::size_t at) -> std::string_view { return scan[at].RealName; });
    for (std::size_t at = 0; at < scan.size(); ++at)
      by_real.Insert(scan[at].RealName, hashes.Take(at), static_cast<std::uint32_t>(at), real_at);
  }
  // Where each whole record starts; each is looked up on its own, on several
  // threads for a long file, and the first record of a file takes its stem
  // afterwards, in the file's order.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0;;) {
    const std::size_t stem_end = bytes.find('\0', at);
    if (stem_end == std::string_view::npos) break;
    const std::size_t real_end = bytes.find('\0', stem_end + 1);
    if (real_end == std::string_view::npos) break;
    starts.push_back(at);
    at = real_end + 1;
  }
  const auto stem_at = [bytes](std::size_t start) { return bytes.substr(start, bytes.find('\0', start) - start); };
  std::vector<std::uint32_t> found(starts.size());
  const auto find = [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      const std::size_t real_start = starts[k] + stem_at(starts[k]).size() + 1;
      found[k] = by_real.Find(bytes.substr(real_start, bytes.find('\0', real_start) - real_start), real_at);
    }
  };
  const auto used = static_cast<unsigned>(std::min<std::size_t>(threads, starts.size() / kLeastRecordsPerThread));
  if (used <= 1) {
    find(0, starts.size());
  } else {
    WorkIndex index(starts.size(), kRecordsAtOnce);
    RunWorkers(used, [&](unsigned) {
      for (WorkIndex::Batch batch = index.Claim(); !batch.Empty(); batch = index.Claim()) find(batch.Begin, batch.End);
    });
  }
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::uint32_t at = found[k];
    if (at != NamePositions::kNone && stems[at].empty()) stems[at] = stem_at(starts[k]);
  }
  return stems;
}

NameMapRead ReadNameMap(FileService& files) {
  FileContents contents = files.ReadWholeFile(std::string(kNameMapFileName));
  if (contents.Error || !contents.Bytes.starts_with(kHeader)) return {};
  return {std::move(contents.Bytes), true};
}

}  // namespace kaldrex
