// A save that rewrites a file in place keeps its old content in a copy until the new
// content is on the disk. When the saving process is killed midway, that copy is what
// is left of the old text: the next open names it, and a finished save removes it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands_test_support.hpp"
#include "files/save_names.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::files::kept_copy_name;
using korvane::files::kept_copy_name_in_shared_folder;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::put_file;
using nlohmann::json;

// The id of a process that has ended (and been reaped): what a killed save leaves.
std::uint64_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return static_cast<std::uint64_t>(child);
}

// 2026-01-02 03:04:05.678 UTC, in milliseconds since 1970.
constexpr std::int64_t copy_time_ms = 1767323045678;

void set_modified(const fs::path& path, std::int64_t ms) {
  const timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000}, {ms / 1000, (ms % 1000) * 1000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class leftover_copy : public command_test {
protected:
  void SetUp() override {
    command_test::SetUp();
    document_ = root() / "doc.txt";
    put_file(document_, "the first li");
  }

  json opened() {
    const auto answer = run("open_document", json{{"path", document_.string()}});
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or(json::object());
  }

  // A copy of the document's old content, named as a save in process `pid` names it.
  fs::path leave_copy_beside(std::uint64_t pid, const std::string& content) {
    const fs::path copy = root() / kept_copy_name("doc.txt", pid, 0, true);
    put_file(copy, content);
    return copy;
  }

  fs::path leave_copy_in_cache(const fs::path& document, std::uint64_t pid, const std::string& content) {
    const fs::path copy = cache_dir() / kept_copy_name(kept_copy_name_in_shared_folder(document), pid, 0, false);
    put_file(copy, content);
    return copy;
  }

  fs::path document_;
};

TEST_F(leftover_copy, the_copy_a_killed_save_left_beside_the_file_is_named_with_its_time) {
  const fs::path copy = leave_copy_beside(ended_process(), "the first line\nthe second line\n");
  set_modified(copy, copy_time_ms);
  const json answer = opened();
  EXPECT_EQ(opened_text(answer), "the first li");
  EXPECT_EQ(answer["leftoverBackup"], json({{"path", copy.string()}, {"modified", copy_time_ms}}));
}

TEST_F(leftover_copy, of_several_copies_in_either_place_the_newest_is_named) {
  const fs::path beside = leave_copy_beside(ended_process(), "older");
  set_modified(beside, copy_time_ms);
  const fs::path cached = leave_copy_in_cache(document_, ended_process(), "newer");
  set_modified(cached, copy_time_ms + 1000);
  EXPECT_EQ(opened()["leftoverBackup"]["path"], cached.string());
}

TEST_F(leftover_copy, a_copy_of_a_running_save_or_of_another_folders_file_of_that_name_is_not_named) {
  // The parent of this test runs: its save may still be under way.
  leave_copy_beside(static_cast<std::uint64_t>(::getppid()), "in use");
  leave_copy_in_cache(root() / "elsewhere" / "doc.txt", ended_process(), "another file's text");
  put_file(root() / ".doc.txt.korvane-x-0.backup", "not a save's name");
  EXPECT_FALSE(opened().contains("leftoverBackup"));
}

TEST_F(leftover_copy, a_finished_save_removes_the_copies_of_ended_saves_and_keeps_a_running_ones) {
  leave_copy_beside(ended_process(), "old");
  leave_copy_in_cache(document_, ended_process(), "old");
  const fs::path running = leave_copy_beside(static_cast<std::uint64_t>(::getppid()), "in use");
  ASSERT_TRUE(run("write_file", json{{"path", document_.string()}, {"content", "chosen"}}).has_value());
  EXPECT_FALSE(opened().contains("leftoverBackup"));
  EXPECT_EQ(std::distance(fs::directory_iterator(cache_dir()), fs::directory_iterator()), 0);
  EXPECT_EQ(file_bytes(running), "in use");
}

TEST_F(leftover_copy, a_save_in_place_that_finished_leaves_no_copy) {
  // A second name for the file: the save must rewrite it in place to keep the link.
  fs::create_hard_link(document_, root() / "link.txt");
  ASSERT_TRUE(run("write_file", json{{"path", document_.string()}, {"content", "the new text"}}).has_value());
  EXPECT_EQ(file_bytes(root() / "link.txt"), "the new text");
  EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 2);
  EXPECT_FALSE(opened().contains("leftoverBackup"));
}

} // namespace
