/*
 * Settles at start which draft the window shows, which ones wait, and which lock the window holds.
 * With the drafts folder open, a process given ids claims only the first of them; otherwise
 * leftovers are cleared and the orphaned drafts are gone through. Both ways lock a draft before
 * reading it. Failures go to standard error and the result is still returned, so the caller has to
 * look at `nothing_to_show` before it opens a window.
 */
#include "app/window_drafts.hpp"

#include <iostream>
#include <ranges>
#include <utility>
#include <vector>

#include "app/config.hpp"
#include "commands/config_dir.hpp"

namespace korvane::app {
namespace {

void tell(std::string_view what) {
  std::cerr << product_name << ": " << what << '\n';
}

/// Claims the draft `id` and reads it: nothing when another window holds it, or when
/// it cannot be read (told on standard error; the lock goes, the files stay).
std::optional<std::pair<commands::draft_lock, commands::saved_draft>> claim(const commands::draft_folder& folder,
                                                                            std::string_view id) {
  auto locked = folder.lock(id);
  if (!locked) {
    tell("cannot claim a draft: " + locked.error());
    return std::nullopt;
  }
  // An empty lock here is no error, so nothing is told. Held in this local, the lock ends with the
  // function unless the draft is read and both are handed over.
  std::optional<commands::draft_lock> lock = std::move(*locked);
  if (!lock) {
    return std::nullopt;
  }
  auto draft = folder.read(id);
  if (!draft) {
    tell("skipping a draft that cannot be read: " + draft.error());
    return std::nullopt;
  }
  return std::pair(std::move(*lock), std::move(*draft));
}

} // namespace

window_drafts find_window_drafts(std::string_view app_identifier, bool file_named,
                                 const std::optional<std::string>& restore_ids) {
  window_drafts drafts;
  std::optional<std::string> restore_id;
  drafts.next_chosen = restore_ids.has_value();
  if (restore_ids) {
    // "a,b,c" makes a the draft to claim and leaves b and c in `next`, in that order.
    for (auto id : std::views::split(*restore_ids, ',')) {
      if (restore_id) {
        drafts.next.emplace_back(id.begin(), id.end());
      } else {
        restore_id.emplace(id.begin(), id.end());
      }
    }
  }
  auto path = commands::drafts_folder(app_identifier);
  auto folder = path ? commands::draft_folder::open(std::move(*path)) : std::unexpected(std::move(path.error()));
  if (!folder) {
    tell("unsaved changes are not kept on disk: " + folder.error());
    drafts.not_kept = std::move(folder.error());
    drafts.nothing_to_show = restore_id.has_value();
    return drafts;
  }
  drafts.folder = std::move(*folder);

  if (restore_id) {
    if (auto claimed = claim(*drafts.folder, *restore_id)) {
      drafts.lock = std::move(claimed->first);
      drafts.shown = std::move(claimed->second);
    } else {
      // `next` stays filled, so the caller can still pass the remaining drafts on.
      drafts.nothing_to_show = true;
    }
    return drafts;
  }

  drafts.folder->remove_unused_temporaries();
  drafts.folder->remove_unused_locks();
  for (const auto& id : drafts.folder->orphan_ids()) {
    // With orphans a, b and c, where a cannot be read, a is skipped, b is shown and c waits; with
    // a file named, all three wait unclaimed.
    if (file_named || drafts.shown) {
      drafts.next.push_back(id);
    } else if (auto claimed = claim(*drafts.folder, id)) {
      drafts.lock = std::move(claimed->first);
      drafts.shown = std::move(claimed->second);
    }
  }

  // A shown draft brought its own lock, so a new id is needed only when none was claimed.
  if (!drafts.lock) {
    auto locked = drafts.folder->lock(commands::new_draft_id());
    if (locked) {
      drafts.lock = std::move(*locked);
    } else {
      tell("unsaved changes are not kept on disk: " + locked.error());
      drafts.not_kept = std::move(locked.error());
    }
  }
  return drafts;
}

} // namespace korvane::app
