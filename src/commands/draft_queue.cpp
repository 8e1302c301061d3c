/*
 * Hands the waiting drafts to the opener at most once, whether the window being shown, the user's
 * choice or the window's end asks for it first.
 */
#include "commands/draft_queue.hpp"

#include <utility>

namespace korvane::commands {

// Five drafts open unasked, six set `ask_` unless already chosen; the count is read from
// `drafts_`, which must stay declared before `ask_`.
draft_queue::draft_queue(std::vector<draft_summary> drafts, bool chosen, opener open)
    : drafts_(std::move(drafts)), ask_(!chosen && drafts_.size() > opened_unasked), open_(std::move(open)) {}

nlohmann::json draft_queue::window_shown() {
  const std::scoped_lock lock(mutex_);
  auto listed = nlohmann::json::array();
  if (std::exchange(shown_, true)) {
    return listed;
  }
  if (!ask_) {
    open_all_locked();
    return listed;
  }
  for (const auto& draft : drafts_) {
    listed.push_back(
        {{"path", draft.path ? nlohmann::json(*draft.path) : nlohmann::json(nullptr)}, {"written", draft.written_ms}});
  }
  return listed;
}

void draft_queue::open_listed() {
  const std::scoped_lock lock(mutex_);
  if (shown_) {
    open_all_locked();
  }
}

void draft_queue::window_ended() {
  const std::scoped_lock lock(mutex_);
  if (!ask_) {
    open_all_locked();
  }
}

void draft_queue::open_all_locked() {
  if (std::exchange(opened_, true) || drafts_.empty()) {
    return;
  }
  std::vector<std::string> ids;
  ids.reserve(drafts_.size());
  for (const auto& draft : drafts_) {
    ids.push_back(draft.id);
  }
  // `mutex_` is still held here, so the opener must not call back into this queue.
  open_(std::move(ids));
}

shell::command_result take_waiting_drafts(draft_queue& queue) {
  return queue.window_shown();
}

shell::command_result open_waiting_drafts(draft_queue& queue) {
  queue.open_listed();
  return nullptr;
}

} // namespace korvane::commands
