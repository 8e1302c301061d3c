#pragma once
// This window's part in the drafts: which draft it shows at start, the lock it holds
// for its life, and the drafts other windows left behind, each opened in a window of
// its own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/draft_store.hpp"

namespace korvane::app {

/// What the window starts with.
struct window_drafts {
  /// The drafts folder; none when it cannot be had (the window then keeps no draft).
  std::optional<commands::draft_folder> folder;
  /// The lock on this window's draft id, held for the window's life.
  std::optional<commands::draft_lock> lock;
  /// The draft the window shows, whose id is the window's own from now on.
  std::optional<commands::saved_draft> shown;
  /// Set when the process was started for a draft that another window took first or
  /// that cannot be read: it ends without a window.
  bool nothing_to_show = false;
  /// The drafts that open after this window is shown, one window after another, in
  /// this order (`restore_one_after_another`).
  std::vector<std::string> next;
  /// Set when `next` came from the window before, where the user chose them.
  bool next_chosen = false;
  /// Why the window keeps no draft (the drafts folder cannot be had or trusted, or no
  /// id can be locked); empty when it keeps one.
  std::string not_kept;
};

/// Finds this window's drafts in the drafts folder of `app_identifier`. With `restore_ids`
/// (draft ids joined by commas) the window shows the first, and the rest are `next`.
/// Otherwise every draft no running window holds opens again: the first one readable in
/// this window when `file_named` is false, every other after it, in a window of its own
/// (`next`), so that twenty drafts never start twenty programs at once. A draft that cannot be read is skipped with
/// one line on standard error, and its files are kept. Temporary files that writes cut
/// short left, of drafts no running window holds, are removed first.
[[nodiscard]] window_drafts find_window_drafts(std::string_view app_identifier, bool file_named,
                                               const std::optional<std::string>& restore_ids);

} // namespace korvane::app
