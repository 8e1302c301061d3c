// The draft writer against a real drafts folder, fed by a document the test changes:
// changes close together make one write, a clean document has no draft, and a write
// asked for now or still waiting at the end is on the disk when the call returns.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "commands/draft_writer.hpp"

namespace {

using namespace std::chrono_literals;
using korvane::commands::draft_content;
using korvane::commands::draft_folder;
using korvane::commands::draft_writer;
using korvane::commands::new_draft_id;

/// The document the writer reads, and how many writes or removals it made.
class fake_document {
public:
  void set(std::optional<draft_content> content) {
    const std::scoped_lock lock(mutex_);
    content_ = std::move(content);
  }
  std::optional<draft_content> read() {
    const std::scoped_lock lock(mutex_);
    ++reads_;
    return content_;
  }
  void written() {
    {
      const std::scoped_lock lock(mutex_);
      ++writes_;
    }
    changed_.notify_all();
  }
  /// Waits until the writer has written `count` times in all; false after `bound`.
  bool wait_for_writes(int count, std::chrono::milliseconds bound = 30s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return writes_ >= count; });
  }
  int reads() {
    const std::scoped_lock lock(mutex_);
    return reads_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<draft_content> content_;
  int reads_ = 0;
  int writes_ = 0;
};

draft_content text(std::string value) {
  return {.path = "/home/u/notes.txt", .text = std::move(value), .encoding = "UTF-8", .line_ending = "LF"};
}

/// A drafts folder of the test's own, removed at its end.
draft_folder temporary_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvane-drafts-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("no temporary folder");
  }
  return draft_folder::open(pattern).value();
}

class draft_writing : public ::testing::Test {
protected:
  ~draft_writing() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_.path(), ignored);
  }

  draft_writer make_writer(std::chrono::milliseconds pause, bool on_disk = false) {
    return {folder_, id_, [this] { return document_.read(); }, on_disk, pause, [this] { document_.written(); }};
  }
  std::optional<draft_content> on_disk() {
    auto read = folder_.read(id_);
    if (!read) {
      return std::nullopt;
    }
    return read->content;
  }

  draft_folder folder_ = temporary_folder();
  std::string id_ = new_draft_id();
  fake_document document_;
};

TEST_F(draft_writing, changes_within_the_pause_make_one_write_of_the_last_text) {
  auto writer = make_writer(1s);
  for (const char* typed : {"a", "ab", "abc", "abcd"}) {
    document_.set(text(typed));
    writer.document_changed();
  }
  ASSERT_TRUE(document_.wait_for_writes(1));
  writer.stop();
  EXPECT_EQ(document_.reads(), 1);
  EXPECT_EQ(on_disk(), text("abcd"));
}

TEST_F(draft_writing, a_document_made_clean_loses_its_draft) {
  auto writer = make_writer(10ms);
  document_.set(text("unsaved"));
  writer.document_changed();
  ASSERT_TRUE(document_.wait_for_writes(1));
  ASSERT_EQ(on_disk(), text("unsaved"));

  document_.set(std::nullopt);
  writer.document_changed();
  ASSERT_TRUE(document_.wait_for_writes(2));
  EXPECT_TRUE(folder_.draft_ids().empty());
}

TEST_F(draft_writing, a_restored_draft_goes_when_its_document_is_saved) {
  ASSERT_TRUE(folder_.write(id_, text("restored"), 1).has_value());
  auto writer = make_writer(10ms, true);
  writer.document_changed();
  ASSERT_TRUE(document_.wait_for_writes(1));
  EXPECT_TRUE(folder_.draft_ids().empty());
}

// The longest wait bounds a stream of changes, never a single one: a change is written
// once the pause has passed, far inside the longest wait.
TEST_F(draft_writing, a_lone_change_is_written_after_the_pause_not_the_longest_wait) {
  auto writer = make_writer(20ms);
  document_.set(text("typed once"));
  writer.document_changed();
  EXPECT_TRUE(document_.wait_for_writes(1, draft_writer::longest_wait / 2))
      << "the draft waited for the longest wait instead of the pause";
  EXPECT_EQ(on_disk(), text("typed once"));
}

// A kill right after a save must not bring the saved text back as unsaved changes.
TEST_F(draft_writing, a_document_made_clean_loses_its_draft_before_the_call_returns) {
  for (const bool restored : {false, true}) {
    SCOPED_TRACE(restored ? "a restored draft" : "a draft written in this run");
    if (restored) {
      ASSERT_TRUE(folder_.write(id_, text("restored"), 1).has_value());
    }
    auto writer = make_writer(1h, restored);
    if (!restored) {
      document_.set(text("unsaved"));
      writer.write_now();
      ASSERT_EQ(on_disk(), text("unsaved"));
    }
    document_.set(std::nullopt);
    writer.document_clean();
    EXPECT_TRUE(folder_.draft_ids().empty());
  }
}

TEST_F(draft_writing, write_now_and_the_end_write_at_once) {
  auto writer = make_writer(1h);
  document_.set(text("before a signal"));
  writer.document_changed();
  writer.write_now();
  EXPECT_EQ(on_disk(), text("before a signal"));

  document_.set(text("typed last"));
  writer.document_changed();
  writer.stop();
  EXPECT_EQ(on_disk(), text("typed last")) << "a change still waiting is written at the end";
}

} // namespace
