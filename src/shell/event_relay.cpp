#include "shell/event_relay.hpp"

#include <cstdint>
#include <mutex>

namespace korvane::shell {

struct event_relay::state {
  std::mutex mutex;
  post_fn post;
  deliver_fn deliver;
  // Counts connections, so that a task posted for one window never reaches the next.
  std::uint64_t connection = 0;
};

event_relay::event_relay() : state_(std::make_shared<state>()) {}

void event_relay::connect(post_fn post, deliver_fn deliver) {
  const std::lock_guard lock(state_->mutex);
  state_->post = std::move(post);
  state_->deliver = std::move(deliver);
  ++state_->connection;
}

void event_relay::disconnect() {
  const std::lock_guard lock(state_->mutex);
  state_->post = nullptr;
  state_->deliver = nullptr;
  ++state_->connection;
}

void event_relay::send(std::string event, nlohmann::json payload) {
  post_fn post;
  std::uint64_t connection = 0;
  {
    const std::lock_guard lock(state_->mutex);
    if (!state_->post) {
      return;
    }
    post = state_->post;
    connection = state_->connection;
  }
  post([shared = state_, connection, event = std::move(event), payload = std::move(payload)] {
    deliver_fn deliver;
    {
      const std::lock_guard lock(shared->mutex);
      if (shared->connection != connection || !shared->deliver) {
        return;
      }
      deliver = shared->deliver;
    }
    // Outside the lock: delivering may run the page's script, which may send again.
    deliver(event, payload);
  });
}

} // namespace korvane::shell
