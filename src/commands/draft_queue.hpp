#pragma once
// The drafts earlier runs left beyond the one this window shows. They open one window
// after another once this window is shown; more than a handful would fill the screen
// and the memory at once, so then the page lists them and the user chooses whether to
// open them now or leave them for a later start.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/draft_store.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// The drafts waiting for this window to be shown.
class draft_queue {
public:
  /// Opens the drafts `ids`, one window after another.
  using opener = std::function<void(std::vector<std::string> ids)>;
  /// The most drafts that open without a question.
  static constexpr std::size_t opened_unasked = 5;

  /// `chosen` says the user already chose these drafts (they were handed on by the
  /// window before): they open without a question however many they are.
  draft_queue(std::vector<draft_summary> drafts, bool chosen, opener open);

  /// The window is shown: a few drafts start opening and an empty list is answered;
  /// more are answered as `[{ path, written }]` for the user to choose. Only the first
  /// call does anything; later ones answer an empty list.
  [[nodiscard]] nlohmann::json window_shown();
  /// The user chose to open the drafts `window_shown` listed.
  void open_listed();
  /// The window ends: drafts that open without a question and have not started yet
  /// start now; listed drafts the user did not open wait for a later start.
  void window_ended();

private:
  /// Under `mutex_`: the drafts go to the opener, once.
  void open_all_locked();

  std::mutex mutex_;
  std::vector<draft_summary> drafts_;
  bool ask_;
  opener open_;
  bool shown_ = false;
  bool opened_ = false;
};

/// `take_waiting_drafts`: the drafts the user chooses from, as `draft_queue::window_shown`
/// answers (never fails).
[[nodiscard]] shell::command_result take_waiting_drafts(draft_queue& queue);
/// `open_waiting_drafts`: opens the drafts listed to the user (never fails).
[[nodiscard]] shell::command_result open_waiting_drafts(draft_queue& queue);

} // namespace korvane::commands
