#include "app/tree_walk.h"

#include <algorithm>
#include <utility>

namespace kaldrex {

TreeWalk::TreeWalk(std::unique_ptr<TreeDirectory> root) : Root_(std::move(root)) {}

WalkStep TreeWalk::Enter(std::shared_ptr<TreeDirectory> directory, std::string relative_path) {
  WalkStep step{std::move(directory), std::move(relative_path), {}};
  step.Listing = step.Directory->List();
  std::vector<WalkEntry>& entries = step.Listing.Entries;
  std::sort(entries.begin(), entries.end(), [](const WalkEntry& a, const WalkEntry& b) { return a.Name < b.Name; });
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
  if (named_root.empty() || named_root.ends_with('/')) return named_root + relative_path;
  return named_root + "/" + relative_path;
}

}  // namespace kaldrex
