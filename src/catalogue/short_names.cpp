#include "catalogue/short_names.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kaldrex {
namespace {

constexpr std::size_t kStemLength = 8;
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

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct NameParts {
  std::string_view stem;
  std::string_view extension;
  bool has_dot = false;
};

NameParts SplitName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

bool AllNameCharacters(std::string_view text) { return std::all_of(text.begin(), text.end(), IsNameCharacter); }

// Upper case; blanks and dots dropped; what cannot stand in a name becomes '_'.
std::string CleanPart(std::string_view part, std::size_t max_length) {
  std::string cleaned;
  for (const char c : part) {
    if (cleaned.size() == max_length) break;
    if (c == ' ' || c == '.') continue;
    cleaned.push_back(IsNameCharacter(c) ? UpperCase(c) : '_');
  }
  return cleaned;
}

std::uint64_t NameHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string HexDigits(std::uint64_t value, std::size_t digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(digits, '0');
  for (std::size_t i = digits; i-- > 0; value >>= 4) text[i] = kHex[value & 0xF];
  return text;
}

struct AliasSource {
  std::size_t index;  // into the real names
  std::string stem;   // cleaned, up to the longest prefix any alias takes
  std::string extension_suffix;
  std::uint64_t hash;
};

std::string AliasAt(const AliasSource& source, std::size_t digits, std::uint64_t value) {
  std::string alias = source.stem.substr(0, kStemLength - 1 - digits);
  alias += '~';
  alias += HexDigits(value, digits);
  alias += source.extension_suffix;
  return alias;
}

std::uint64_t LowDigits(std::uint64_t value, std::size_t digits) { return value & ((1ULL << (4 * digits)) - 1); }

}  // namespace

std::string UpperCaseName(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperCase);
  return upper;
}

bool FitsShortName(std::string_view real_name) {
  const NameParts parts = SplitName(real_name);
  if (parts.stem.empty() || parts.stem.size() > kStemLength || !AllNameCharacters(parts.stem)) return false;
  if (!parts.has_dot) return true;
  return !parts.extension.empty() && parts.extension.size() <= kExtensionLength && AllNameCharacters(parts.extension);
}

std::vector<std::string> AssignShortNames(const std::vector<std::string>& real_names) {
  std::vector<std::string> names(real_names.size());
  std::unordered_set<std::string> taken;
  taken.reserve(real_names.size() * 2);

  // Plain names, one real name each.
  std::unordered_map<std::string, std::size_t> plain_owner;
  plain_owner.reserve(real_names.size());
  std::vector<bool> needs_alias(real_names.size(), false);
  for (std::size_t i = 0; i < real_names.size(); ++i) {
    if (!FitsShortName(real_names[i])) {
      needs_alias[i] = true;
      continue;
    }
    std::string plain = UpperCaseName(real_names[i]);
    const auto [slot, inserted] = plain_owner.try_emplace(plain, i);
    if (inserted) continue;
    const std::size_t owner = slot->second;
    const bool challenger_upper = real_names[i] == plain;
    const bool owner_upper = real_names[owner] == plain;
    const bool challenger_wins = challenger_upper || (!owner_upper && real_names[i] < real_names[owner]);
    needs_alias[challenger_wins ? owner : i] = true;
    if (challenger_wins) slot->second = i;
  }
  // The owners are the fitting names not marked for an alias. Every alias has
  // a '~', so only plain names with one can ever be in an alias's way.
  for (std::size_t i = 0; i < real_names.size(); ++i) {
    if (needs_alias[i]) continue;
    names[i] = UpperCaseName(real_names[i]);
    if (names[i].find('~') != std::string::npos) taken.insert(names[i]);
  }

  std::vector<AliasSource> pending;
  for (std::size_t i = 0; i < real_names.size(); ++i) {
    if (!needs_alias[i]) continue;
    const NameParts parts = SplitName(real_names[i]);
    std::string extension = CleanPart(parts.extension, kExtensionLength);
    if (!extension.empty()) extension.insert(extension.begin(), '.');
    pending.push_back({i, CleanPart(parts.stem, kStemLength - 1 - kFirstHashDigits), std::move(extension),
                       NameHash(real_names[i])});
  }

  // Every file wanting a contested alias moves on to a longer one, so who gets
  // what does not depend on the order of the names.
  std::unordered_map<std::string, std::size_t> wanted;
  wanted.reserve(pending.size());
  std::vector<std::string> candidates;
  for (std::size_t digits = kFirstHashDigits; digits <= kLastHashDigits && !pending.empty(); ++digits) {
    wanted.clear();
    candidates.clear();
    for (const AliasSource& source : pending) {
      candidates.push_back(AliasAt(source, digits, LowDigits(source.hash, digits)));
      ++wanted[candidates.back()];
    }
    // An alias wanted once at this length differs from every other candidate
    // of this length, and aliases of different lengths never meet (the digits
    // after the last '~' differ in number), so taking it at once is safe.
    std::vector<AliasSource> still_pending;
    for (std::size_t k = 0; k < pending.size(); ++k) {
      if (wanted[candidates[k]] == 1 && taken.insert(candidates[k]).second) {
        names[pending[k].index] = std::move(candidates[k]);
      } else {
        still_pending.push_back(std::move(pending[k]));
      }
    }
    pending = std::move(still_pending);
  }

  std::sort(pending.begin(), pending.end(), [&](const AliasSource& a, const AliasSource& b) {
    return real_names[a.index] < real_names[b.index];
  });
  for (const AliasSource& source : pending) {
    std::uint64_t value = LowDigits(source.hash, kLastHashDigits);
    std::string alias = AliasAt(source, kLastHashDigits, value);
    while (taken.contains(alias)) {
      value = LowDigits(value + 1, kLastHashDigits);
      alias = AliasAt(source, kLastHashDigits, value);
    }
    taken.insert(alias);
    names[source.index] = std::move(alias);
  }
  return names;
}

}  // namespace kaldrex
