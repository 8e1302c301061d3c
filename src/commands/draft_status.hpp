#pragma once
// Whether this window's unsaved changes are kept as a draft, as the page tells the user:
// drafts that are off (the drafts folder cannot be had or cannot be trusted) or that
// cannot be written (a full disk) are said in the window once, and again when that
// changes, so that nobody trusts a draft that is not there.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/command.hpp"

namespace korvane::commands {

/// How this window's drafts fare.
enum class draft_state : std::uint8_t {
  /// Each change is kept as a draft.
  kept,
  /// No draft is kept for the window's life: the drafts folder cannot be used.
  off,
  /// The last draft could not be written; the next change tries again.
  failing,
};

/// The drafts' state for the page: `{ state: "kept" | "off" | "failing", detail }`,
/// `detail` saying why (empty while kept). Every member may be called from any thread.
class draft_status {
public:
  /// Told each new state, on the thread that set it.
  using listener = std::function<void(const nlohmann::json& status)>;

  /// `listener` hears of every change from now on.
  void listen(listener heard);
  /// Records `state`; the listener hears of it when it differs from the state before.
  void set(draft_state state, std::string detail = {});
  /// The state now, in the form the listener receives.
  [[nodiscard]] nlohmann::json current() const;

private:
  [[nodiscard]] nlohmann::json as_json() const;

  mutable std::mutex mutex_;
  draft_state state_ = draft_state::kept;
  std::string detail_;
  listener listener_;
};

/// `get_draft_status`: the drafts' state now, as `draft_status::current` gives it (never fails).
[[nodiscard]] shell::command_result get_draft_status(const draft_status& status);

} // namespace korvane::commands
