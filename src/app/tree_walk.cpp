/*
 * Walks a tree one directory per call, with a stack in place of recursion. Each level of the stack
 * holds a listed directory, the sorted names of its subdirectories and how many of them have been
 * taken. Next takes a name from the top level, opens it through its parent and passes it to Enter,
 * which lists it and pushes a level of its own, so children come before the remaining siblings.
 */
#include "app/tree_walk.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace kaldrex {

TreeWalk::TreeWalk(std::unique_ptr<TreeDirectory> root) : Root_(std::move(root)) {}

namespace {

// The first bytes of a name as one number, so that most comparisons of the
// sort take one compare of two words: names mostly differ that early.
std::uint64_t SortKey(std::string_view name) {
  std::uint64_t key = 0;
  // The first byte ends up highest and a short name is filled with zeros, so keys order as the
  // names do: "AB" gives 0x4142000000000000, below "ABC" with 0x4142430000000000.
  for (std::size_t i = 0; i < sizeof key; ++i)
    key = (key << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return key;
}

// The entries in byte order of their names.
void SortByName(std::vector<WalkEntry>& entries) {
  struct Keyed {
    std::uint64_t Key;
    std::uint32_t At;
  };
  std::vector<Keyed> order(entries.size());
  for (std::size_t at = 0; at < entries.size(); ++at)
    order[at] = {SortKey(entries[at].Name), static_cast<std::uint32_t>(at)};
  std::sort(order.begin(), order.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.Key != b.Key) return a.Key < b.Key;
    // Names alike in their first eight bytes, such as "WORKSHEET1" and "WORKSHEET2", have equal
    // keys and need the whole comparison.
    return entries[a.At].Name < entries[b.At].Name;
  });
  std::vector<WalkEntry> sorted;
  sorted.reserve(entries.size());
  for (const Keyed& keyed : order) sorted.push_back(std::move(entries[keyed.At]));
  entries = std::move(sorted);
}

}  // namespace

WalkStep TreeWalk::Enter(std::shared_ptr<TreeDirectory> directory, std::string relative_path) {
  WalkStep step{std::move(directory), std::move(relative_path), {}};
  step.Listing = step.Directory->List();
  std::vector<WalkEntry>& entries = step.Listing.Entries;
  SortByName(entries);
  if (step.Listing.Error) return step;
  Level level{step.Directory, step.RelativePath, {}, 0};
  for (const WalkEntry& entry : entries)
    if (entry.Kind == WalkEntryKind::kDirectory && !entry.Name.starts_with('.'))
      level.Subdirectories.push_back(entry.Name);
  if (!level.Subdirectories.empty()) Levels_.push_back(std::move(level));
  return step;
}

std::optional<WalkStep> TreeWalk::Next() {
  if (Root_) {
    // Noted before Root_ is moved from, and so that the root met again further down is skipped.
    Seen_.insert(Root_->Identity());
    return Enter(std::shared_ptr<TreeDirectory>(std::move(Root_)), {});
  }
  while (!Levels_.empty()) {
    Level& level = Levels_.back();
    if (level.NextSubdirectory == level.Subdirectories.size()) {
      Levels_.pop_back();
      continue;
    }
    const std::string& name = level.Subdirectories[level.NextSubdirectory++];
    std::string relative_path = level.RelativePath.empty() ? name : level.RelativePath + "/" + name;
    OpenedSubdirectory opened = level.Directory->OpenSubdirectory(name);
    // The failure is a step of its own with no directory. The index has already moved on, so the
    // next call takes the next sibling.
    if (opened.Refusal == SubdirectoryRefusal::kFailed) {
      WalkStep failed{nullptr, std::move(relative_path), {}};
      failed.Listing.Error = opened.Error;
      return failed;
    }
    if (opened.Refusal != SubdirectoryRefusal::kNone) continue;
    if (!Seen_.insert(opened.Directory->Identity()).second) continue;
    // Enter may add a level, which would move the one named above.
    return Enter(std::move(opened.Directory), std::move(relative_path));
  }
  return std::nullopt;
}

std::string WalkPath(const std::string& named_root, const std::string& relative_path) {
  if (relative_path.empty()) return named_root;
  // A root of "/" gives "/a", not "//a"; an empty one gives "a".
  if (named_root.empty() || named_root.ends_with('/')) return named_root + relative_path;
  return named_root + "/" + relative_path;
}

}  // namespace kaldrex
