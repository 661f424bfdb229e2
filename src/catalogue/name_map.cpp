#include "catalogue/name_map.h"

#include <cstdint>

#include "catalogue/name_positions.h"

namespace kaldrex {

namespace {

constexpr std::string_view kHeader = "KALDREX names 1\n";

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

std::vector<std::string_view> PreviousStems(std::string_view bytes, const std::vector<WorksheetEntry>& scan) {
  std::vector<std::string_view> stems(scan.size());
  if (!bytes.starts_with(kHeader)) return stems;
  bytes.remove_prefix(kHeader.size());
  // Looked up by the files there are now, so the memory used follows the
  // directory, whatever the file holds.
  const auto real_at = [&scan](std::uint32_t at) -> std::string_view { return scan[at].RealName; };
  NamePositions by_real(scan.size());
  for (std::size_t at = 0; at < scan.size(); ++at) by_real.Insert(scan[at].RealName, static_cast<std::uint32_t>(at), real_at);
  for (;;) {
    const std::size_t stem_end = bytes.find('\0');
    if (stem_end == std::string_view::npos) break;
    const std::size_t real_end = bytes.find('\0', stem_end + 1);
    if (real_end == std::string_view::npos) break;
    const std::string_view stem = bytes.substr(0, stem_end);
    const std::string_view real = bytes.substr(stem_end + 1, real_end - stem_end - 1);
    bytes.remove_prefix(real_end + 1);
    const std::uint32_t at = by_real.Find(real, real_at);
    if (at != NamePositions::kNone && stems[at].empty()) stems[at] = stem;
  }
  return stems;
}

NameMapRead ReadNameMap(FileService& files) {
  FileContents contents = files.ReadWholeFile(std::string(kNameMapFileName));
  if (contents.Error || !contents.Bytes.starts_with(kHeader)) return {};
  return {std::move(contents.Bytes), true};
}

}  // namespace kaldrex
