// The drafts waiting for a window: a few open once it is shown, more wait for the user's
// word, and what the user already chose opens however many there are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/draft_queue.hpp"

namespace {

using korvane::commands::draft_queue;
using korvane::commands::draft_summary;

// Each draft gets an id of one letter repeated 32 times, so index 0 gives 32 times 'a',
// "/home/u/0.txt" and a time of 0. Ids stay lowercase letters only up to a count of 26.
std::vector<draft_summary> drafts(std::size_t count) {
  std::vector<draft_summary> listed;
  for (std::size_t index = 0; index < count; ++index) {
    listed.push_back({.id = std::string(32, static_cast<char>('a' + index)),
                      .path = "/home/u/" + std::to_string(index) + ".txt",
                      .written_ms = static_cast<std::int64_t>(index)});
  }
  return listed;
}

/// A queue of `count` drafts whose openings land in `opened`, each as the ids handed over.
draft_queue queue_of(std::size_t count, bool chosen, std::vector<std::vector<std::string>>& opened) {
  // The callback holds `opened` by reference, so that vector must outlive the queue. Each call
  // appends one entry, which makes `opened.size()` the number of openings, not of drafts.
  return {drafts(count), chosen, [&opened](std::vector<std::string> ids) { opened.push_back(std::move(ids)); }};
}

TEST(draft_queue, a_handful_opens_in_order_once_the_window_is_shown) {
  std::vector<std::vector<std::string>> opened;
  // Exactly `opened_unasked` drafts still open without a question; the tests below take one more
  // to get past the bound.
  auto queue = queue_of(draft_queue::opened_unasked, false, opened);
  EXPECT_TRUE(opened.empty()) << "nothing opens before the window is shown";
  EXPECT_EQ(queue.window_shown(), nlohmann::json::array());
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0].size(), draft_queue::opened_unasked);
  EXPECT_EQ(opened[0].front(), std::string(32, 'a'));
  queue.window_ended();
  // Neither the end of the window nor a second showing may hand the same ids over again.
  EXPECT_EQ(queue.window_shown(), nlohmann::json::array());
  EXPECT_EQ(opened.size(), 1U) << "each draft opens once";
}

TEST(draft_queue, more_than_a_handful_is_listed_and_opens_only_when_the_user_says_so) {
  std::vector<std::vector<std::string>> opened;
  auto queue = queue_of(draft_queue::opened_unasked + 1, false, opened);
  const auto listed = queue.window_shown();
  ASSERT_EQ(listed.size(), draft_queue::opened_unasked + 1);
  // The listing carries only path and time, not the id, so the user's answer goes through
  // `open_listed`, which takes no ids.
  EXPECT_EQ(listed[0], (nlohmann::json{{"path", "/home/u/0.txt"}, {"written", 0}}));
  EXPECT_TRUE(opened.empty());
  queue.open_listed();
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0].size(), draft_queue::opened_unasked + 1);
}

TEST(draft_queue, listed_drafts_the_user_did_not_open_wait_for_a_later_start) {
  std::vector<std::vector<std::string>> opened;
  auto queue = queue_of(draft_queue::opened_unasked + 1, false, opened);
  (void)queue.window_shown();
  queue.window_ended();
  EXPECT_TRUE(opened.empty());
}

TEST(draft_queue, drafts_the_user_chose_open_however_many_and_also_when_the_window_ends_unshown) {
  std::vector<std::vector<std::string>> opened;
  auto queue = queue_of(draft_queue::opened_unasked + 3, true, opened);
  // `window_shown` is not called here, so the one opening can only come from the window's end.
  queue.window_ended();
  ASSERT_EQ(opened.size(), 1U);
  EXPECT_EQ(opened[0].size(), draft_queue::opened_unasked + 3);
}

} // namespace
