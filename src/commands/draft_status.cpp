/*
 * Keeps the last state and its detail under one mutex and passes each change to the listener as
 * the same JSON that `current` answers.
 */
#include "commands/draft_status.hpp"

#include <utility>

namespace korvane::commands {
namespace {

const char* name_of(draft_state state) {
  switch (state) {
  case draft_state::kept: return "kept";
  case draft_state::off: return "off";
  case draft_state::failing: return "failing";
  }
  return "kept";
}

} // namespace

void draft_status::listen(listener heard) {
  const std::scoped_lock lock(mutex_);
  listener_ = std::move(heard);
}

void draft_status::set(draft_state state, std::string detail) {
  nlohmann::json told;
  listener heard;
  {
    const std::scoped_lock lock(mutex_);
    // A new detail alone counts as a change: failing for another reason is told again.
    if (state == state_ && detail == detail_) {
      return;
    }
    state_ = state;
    detail_ = std::move(detail);
    told = as_json();
    heard = listener_;
  }
  // Called on a copy with the lock let go, so the listener may itself call `current` or `set`.
  if (heard) {
    heard(told);
  }
}

nlohmann::json draft_status::current() const {
  const std::scoped_lock lock(mutex_);
  return as_json();
}

shell::command_result get_draft_status(const draft_status& status) {
  return status.current();
}

nlohmann::json draft_status::as_json() const {
  return {{"state", name_of(state_)}, {"detail", detail_}};
}

} // namespace korvane::commands
