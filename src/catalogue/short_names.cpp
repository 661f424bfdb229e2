#include "catalogue/short_names.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "catalogue/name_parts.h"
#include "catalogue/name_position_parts.h"
#include "catalogue/name_positions.h"
#include "platform/work_sharing.h"
#include "text/ascii.h"
#include "text/fnv_hash.h"
#include "text/hex_digit.h"
#include "text/utf8_cp437.h"

namespace kaldrex {
namespace {

constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kFirstHashDigits = 2;
constexpr std::size_t kLastHashDigits = 7;
constexpr std::string_view kSpecialNameCharacters = "!#$%&'()-@^_`{}~";

bool IsNameCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return false;
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         kSpecialNameCharacters.find(c) != std::string_view::npos;
}

bool AllNameCharacters(std::string_view text) { return std::all_of(text.begin(), text.end(), IsNameCharacter); }

// Appends part upper-cased, blanks and dots dropped, what cannot stand in a
// name as '_', up to max_length characters.
void AppendCleanPart(std::string& out, std::string_view part, std::size_t max_length) {
  std::size_t added = 0;
  for (const char c : part) {
    if (added == max_length) break;
    if (c == ' ' || c == '.') continue;
    out.push_back(IsNameCharacter(c) ? AsciiUpperCase(c) : '_');
    ++added;
  }
}

std::string CleanPart(std::string_view part, std::size_t max_length) {
  std::string cleaned;
  AppendCleanPart(cleaned, part, max_length);
  return cleaned;
}

std::uint64_t NameHash(std::string_view name) { return Fnv1a64(name); }

struct AliasSource {
  std::size_t Index;  // into the real names
  std::string Stem;   // cleaned, up to the longest prefix any alias takes
  std::string ExtensionSuffix;
  std::uint64_t Hash;
};

std::string AliasAt(const AliasSource& source, std::size_t digits, std::uint64_t value) {
  std::string alias = source.Stem.substr(0, kStemLength - 1 - digits);
  alias += '~';
  alias += HexDigits(value, digits);
  alias += source.ExtensionSuffix;
  return alias;
}

// name with a-z upper-cased into out, whose room is used again.
void AssignUpperCase(std::string& out, std::string_view name) {
  out.assign(name);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return AsciiUpperCase(c); });
}

std::uint64_t LowDigits(std::uint64_t value, std::size_t digits) { return value & ((1ULL << (4 * digits)) - 1); }

}  // namespace

std::string UpperCaseName(std::string_view name) {
  std::string upper;
  AssignUpperCase(upper, name);
  return upper;
}

bool FitsShortName(std::string_view real_name) {
  const NameParts parts = SplitName(real_name);
  if (parts.Stem.empty() || parts.Stem.size() > kStemLength || !AllNameCharacters(parts.Stem)) return false;
  if (!parts.HasDot) return true;
  return !parts.Extension.empty() && parts.Extension.size() <= kExtensionLength && AllNameCharacters(parts.Extension);
}

bool IsCatalogueStem(std::string_view stem) {
  return !stem.empty() && stem.size() <= kStemLength && AllNameCharacters(stem) &&
         std::none_of(stem.begin(), stem.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

namespace {

// Appends the extension a catalogue name of real carries: ".WK1" for budget.wk1.
void AppendExtensionSuffix(std::string& out, std::string_view real) {
  const std::string_view extension = SplitName(real).Extension;
  const std::size_t dot = out.size();
  out.push_back('.');
  // ASCII is the same in CP437: the common case needs no converted copy.
  if (std::all_of(extension.begin(), extension.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    AppendCleanPart(out, extension, kExtensionLength);
  } else {
    AppendCleanPart(out, Utf8ToCp437(extension), kExtensionLength);
  }
  if (out.size() == dot + 1) out.pop_back();
}

std::string ExtensionSuffix(std::string_view real) {
  std::string suffix;
  AppendExtensionSuffix(suffix, real);
  return suffix;
}

// What the passes over the entries have found of each, for those after them.
enum class NameStep : std::uint8_t {
  kNone,
  kWantsKept,   // Name holds its previous name, which it keeps unless a smaller real name wants it too
  kKept,        // it keeps its previous name
  kPlain,       // Name holds its plain name, its own unless another real name's wins
  kPlainTilde,  // as kPlain, a name with a '~' in it
  kAlias,       // it is given an alias
};

// Below this many entries per thread, starting the thread costs more than it
// saves; entries are claimed this many at a time.
constexpr std::size_t kLeastPerThread = 2048;
constexpr std::size_t kNamesAtOnce = 512;

// The positions whose step is step, ascending.
std::vector<std::uint32_t> PositionsAt(const std::vector<NameStep>& steps, NameStep step) {
  std::vector<std::uint32_t> positions;
  positions.reserve(static_cast<std::size_t>(std::count(steps.begin(), steps.end(), step)));
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i] == step) positions.push_back(static_cast<std::uint32_t>(i));
  return positions;
}

// real(i) is the i-th real name, name(i) the string its catalogue name goes
// to, previous(i) the stem it had at the last update (empty for none) and
// kept(i) tells whether it keeps that, so the names can be given in tables of
// their own or in the entries. What each entry wants is worked out on up to
// threads threads, each its own entries; who of those wanting one name gets
// it, in parts of the name indexes, each on a thread of its own (see
// name_position_parts.h), by rules that do not look at the order.
template <class Real, class Name, class Previous, class Kept>
void AssignNames(std::size_t count, const Real& real, const Name& name, const Previous& previous, const Kept& kept,
                 unsigned threads) {
  // The indexes below look names up where they are assigned, so a name goes
  // in there before it is indexed.
  const auto name_at = [&name](std::uint32_t at) -> std::string_view { return name(at); };
  std::vector<NameStep> steps(count, NameStep::kNone);
  std::vector<std::uint32_t> hashes(count);  // of name(i), once it is set
  const auto hash_at = [&hashes](const std::vector<std::uint32_t>& positions) {
    return [&hashes, &positions](std::size_t k) { return hashes[positions[k]]; };
  };
  // Only the string's own bytes: the name itself is looked at only when
  // another of the same hash is there.
  const auto name_ahead = [&name](const std::vector<std::uint32_t>& positions) {
    return [&name, &positions](std::size_t k) { __builtin_prefetch(&name(positions[k])); };
  };

  // Names kept from the last update come first: nothing that follows can take
  // them away.
  ParallelFor(count, kLeastPerThread, kNamesAtOnce, threads, [&](std::size_t first, std::size_t last) {
    // The stems lie in the names file in its order, not the table's: each is
    // asked for early, or every one would wait on a cache miss.
    constexpr std::size_t kStemsAhead = 16;
    for (std::size_t i = first; i < last; ++i) {
      kept(i) = false;
      if (i + kStemsAhead < last) __builtin_prefetch(previous(i + kStemsAhead).data());
      const std::string_view stem = previous(i);
      if (!IsCatalogueStem(stem)) continue;
      std::string& kept_name = name(i);
      kept_name.assign(stem);
      AppendExtensionSuffix(kept_name, real(i));
      hashes[i] = NamePositions::HashOf(kept_name);
      steps[i] = NameStep::kWantsKept;
    }
  });
  const std::vector<std::uint32_t> wanting_kept = PositionsAt(steps, NameStep::kWantsKept);
  NamePositionParts kept_owner(wanting_kept.size(), PartsFor(wanting_kept.size(), threads));
  const auto kept_ahead = [&kept, &wanting_kept, ahead = name_ahead(wanting_kept)](std::size_t k) {
    ahead(k);
    __builtin_prefetch(&kept(wanting_kept[k]));
  };
  FillParts(kept_owner, wanting_kept.size(), hash_at(wanting_kept), kept_ahead, threads,
            [&](NamePositions& part, std::size_t k) {
              const std::uint32_t i = wanting_kept[k];
              auto [owner, inserted] = part.Insert(name(i), hashes[i], i, name_at);
              if (inserted) {
                kept(i) = true;
              } else if (real(i) < real(owner)) {  // two files given one name: the smaller real name keeps it
                kept(owner) = false;
                kept(i) = true;
                owner = i;
              }
            });
  const bool any_kept = kept_owner.size() > 0;
  const auto is_kept_name = [&](std::string_view candidate) {
    return any_kept && kept_owner.Find(candidate, name_at) != NamePositions::kNone;
  };

  // Plain names, one real name each.
  ParallelFor(count, kLeastPerThread, kNamesAtOnce, threads, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      if (kept(i)) {
        steps[i] = NameStep::kKept;
      } else if (!FitsShortName(real(i))) {
        steps[i] = NameStep::kAlias;
      } else {
        std::string& plain = name(i);
        AssignUpperCase(plain, real(i));
        if (is_kept_name(plain)) {
          steps[i] = NameStep::kAlias;
        } else {
          steps[i] = plain.find('~') != std::string::npos ? NameStep::kPlainTilde : NameStep::kPlain;
          hashes[i] = NamePositions::HashOf(plain);
        }
      }
    }
  });
  {
    std::vector<std::uint32_t> plain = PositionsAt(steps, NameStep::kPlain);
    const std::vector<std::uint32_t> tilde = PositionsAt(steps, NameStep::kPlainTilde);
    std::vector<std::uint32_t> all_plain(plain.size() + tilde.size());
    std::merge(plain.begin(), plain.end(), tilde.begin(), tilde.end(), all_plain.begin());
    std::vector<std::uint32_t>().swap(plain);
    NamePositionParts plain_owner(all_plain.size(), PartsFor(all_plain.size(), threads));
    FillParts(plain_owner, all_plain.size(), hash_at(all_plain), name_ahead(all_plain), threads,
              [&](NamePositions& part, std::size_t k) {
                const std::uint32_t i = all_plain[k];
                auto [owner, inserted] = part.Insert(name(i), hashes[i], i, name_at);
                if (inserted) return;
                const bool challenger_upper = real(i) == name(i);
                const bool owner_upper = real(owner) == name(owner);
                const bool challenger_wins = challenger_upper || (!owner_upper && real(i) < real(owner));
                steps[challenger_wins ? owner : i] = NameStep::kAlias;
                if (challenger_wins) owner = i;
              });
  }
  // The names that need an alias or hold a '~' are few.
  const std::vector<std::uint32_t> alias_indexes = PositionsAt(steps, NameStep::kAlias);
  const std::vector<std::uint32_t> tilde_indexes = PositionsAt(steps, NameStep::kPlainTilde);
  std::vector<NameStep>().swap(steps);
  std::vector<std::uint32_t>().swap(hashes);

  std::vector<AliasSource> pending;
  pending.reserve(alias_indexes.size());
  for (const std::uint32_t i : alias_indexes) {
    pending.push_back({i, CleanPart(Utf8ToCp437(SplitName(real(i)).Stem), kStemLength - 1 - kFirstHashDigits),
                       ExtensionSuffix(real(i)), NameHash(real(i))});
  }

  // The owners are the fitting names not marked for an alias and the kept
  // names. Every alias has a '~', so only plain names with one can ever be in
  // an alias's way.
  NamePositions taken(tilde_indexes.size() + pending.size());
  for (const std::uint32_t i : tilde_indexes) taken.Insert(name(i), i, name_at);
  const auto is_taken = [&](std::string_view candidate) {
    return taken.Find(candidate, name_at) != NamePositions::kNone || is_kept_name(candidate);
  };
  const auto take = [&](const AliasSource& source, std::string alias) {
    name(source.Index) = std::move(alias);
    taken.Insert(name(source.Index), static_cast<std::uint32_t>(source.Index), name_at);
  };

  // Every file wanting a contested alias moves on to a longer one, so who gets
  // what does not depend on the order of the names.
  std::vector<std::string> candidates;
  std::vector<std::uint32_t> first_wanting;  // per candidate: the first candidate equal to it
  std::vector<std::uint32_t> wanted;         // per first candidate: how many want it
  for (std::size_t digits = kFirstHashDigits; digits <= kLastHashDigits && !pending.empty(); ++digits) {
    candidates.clear();
    first_wanting.clear();
    wanted.assign(pending.size(), 0);
    for (const AliasSource& source : pending)
      candidates.push_back(AliasAt(source, digits, LowDigits(source.Hash, digits)));
    {
      NamePositions by_alias(pending.size());
      const auto candidate_at = [&candidates](std::uint32_t at) -> std::string_view { return candidates[at]; };
      for (std::size_t k = 0; k < pending.size(); ++k) {
        const std::uint32_t first = by_alias.Insert(candidates[k], static_cast<std::uint32_t>(k), candidate_at).first;
        first_wanting.push_back(first);
        ++wanted[first];
      }
    }
    // An alias wanted once at this length differs from every other candidate
    // of this length, and aliases of different lengths never meet (the digits
    // after the last '~' differ in number), so taking it at once is safe.
    std::vector<AliasSource> still_pending;
    for (std::size_t k = 0; k < pending.size(); ++k) {
      if (wanted[first_wanting[k]] == 1 && !is_taken(candidates[k])) {
        take(pending[k], std::move(candidates[k]));
      } else {
        still_pending.push_back(std::move(pending[k]));
      }
    }
    pending = std::move(still_pending);
  }

  std::sort(pending.begin(), pending.end(),
            [&](const AliasSource& a, const AliasSource& b) { return real(a.Index) < real(b.Index); });
  for (const AliasSource& source : pending) {
    std::uint64_t value = LowDigits(source.Hash, kLastHashDigits);
    std::string alias = AliasAt(source, kLastHashDigits, value);
    while (is_taken(alias)) {
      value = LowDigits(value + 1, kLastHashDigits);
      alias = AliasAt(source, kLastHashDigits, value);
    }
    take(source, std::move(alias));
  }
}

}  // namespace

void AssignShortNames(std::vector<WorksheetEntry>& table, const std::vector<std::string_view>& previous_stems,
                      unsigned threads) {
  AssignNames(
      table.size(), [&table](std::size_t i) -> const std::string& { return table[i].RealName; },
      [&table](std::size_t i) -> std::string& { return table[i].Name; },
      [&previous_stems](std::size_t i) { return i < previous_stems.size() ? previous_stems[i] : std::string_view(); },
      [&table](std::size_t i) -> bool& { return table[i].NameKept; }, threads);
}

}  // namespace kaldrex
