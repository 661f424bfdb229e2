#include "catalogue/line_real_names.h"

#include <algorithm>
#include <cstdint>

#include "catalogue/list_file.h"
#include "catalogue/name_map.h"
#include "catalogue/name_positions.h"

namespace kaldrex {

namespace {

// Records looked up by their key (version 2) or stem (version 1): the first
// of a key counts, and a key two different files claim is nobody's.
class RecordsByKey {
 public:
  // expected: about how many records there will be.
  RecordsByKey(std::string_view bytes, bool version2, std::size_t expected)
      : Bytes_(bytes), Version2_(version2), Index_(expected) {
    Records_.reserve(expected);
  }

  void Add(const NameRecord& record) {
    Records_.push_back({record.Stem, record.RealName});
    const auto key_at = [this](std::uint32_t at) { return KeyOf(Records_[at].Stem); };
    auto [kept, added] = Index_.Insert(KeyOf(record.Stem), static_cast<std::uint32_t>(Records_.size() - 1), key_at);
    if (!added && Records_[kept].RealName != record.RealName) Records_[kept].Claimed = true;
  }

  // The record for line, if one tells its file.
  const NameRecord* For(std::string_view line) const {
    const LineKey key = KeyOfLine(line);
    const std::string_view wanted = Version2_ ? key.View() : NameColumn(line);
    const std::uint32_t at = Index_.Find(wanted, [this](std::uint32_t k) { return KeyOf(Records_[k].Stem); });
    if (at == NamePositions::kNone || Records_[at].Claimed) return nullptr;
    if (Version2_ && !RecordVouchesFor(Bytes_, Records_[at].Stem, line)) return nullptr;
    return &Records_[at];
  }

 private:
  struct Kept : NameRecord {
    Kept(std::uint64_t stem, std::string_view real) : NameRecord{false, stem, real} {}
    bool Claimed = false;  // by two files
  };
  std::string_view KeyOf(std::uint64_t stem) const {
    return Version2_ ? RecordKey(Bytes_, stem) : RecordStem(Bytes_, stem);
  }

  std::string_view Bytes_;
  bool Version2_;
  std::vector<Kept> Records_;
  NamePositions Index_;
};

}  // namespace

std::vector<std::string_view> RealNamesOfLines(std::string_view names_bytes, const CatalogueListing& listing) {
  const std::size_t count = static_cast<std::size_t>(std::max(listing.BrowseCount, 0));
  std::vector<std::string_view> names(count);
  const NameMapKind kind = NameMapKindOf(names_bytes);
  if (kind == NameMapKind::kNone) return names;
  const bool version2 = kind == NameMapKind::kVersion2;
  // A names file has a current record for about every line, and few previous ones.
  RecordsByKey current(names_bytes, version2, count), previous(names_bytes, version2, 0);
  (void)ForEachNameRecord(names_bytes, [&](const NameRecord& record) {  // the kind is known already
    (record.Previous ? previous : current).Add(record);
  });
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view line = listing.Line(k);
    const NameRecord* record = current.For(line);
    if (record == nullptr) record = previous.For(line);
    if (record != nullptr) names[k] = record->RealName;
  }
  return names;
}

}  // namespace kaldrex
