// The drafts folder on a real disk: what a window writes comes back whole, only the
// user can read it, a write cut short keeps the draft before it, a running window's
// lock keeps its draft from the others, and a bad draft is reported and kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "commands/draft_store.hpp"
#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::commands::draft_content;
using korvane::commands::draft_folder;
using korvane::commands::new_draft_id;
using korvane::testing_support::command_test;
using korvane::testing_support::in_child;
using korvane::testing_support::put_file;

unsigned mode_of(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777U : 0U;
}

class draft_store : public command_test {
protected:
  draft_folder open_folder() {
    auto folder = draft_folder::open(root() / "state" / "drafts");
    EXPECT_TRUE(folder.has_value()) << folder.error();
    return std::move(*folder);
  }
};

struct round_trip_case {
  const char* name;
  draft_content content;
};

void PrintTo(const round_trip_case& param, std::ostream* out) {
  *out << param.name;
}

class draft_round_trip : public draft_store, public ::testing::WithParamInterface<round_trip_case> {};

TEST_P(draft_round_trip, a_written_draft_reads_back_whole_and_only_its_owner_may_read_it) {
  const auto folder = open_folder();
  const auto id = new_draft_id();
  const draft_content earlier{
      .path = std::nullopt, .text = "an earlier text\n", .encoding = "UTF-8", .line_ending = "LF"};
  ASSERT_TRUE(folder.write(id, earlier, 1).has_value());
  ASSERT_TRUE(folder.write(id, GetParam().content, 1'765'000'000'123).has_value());

  const auto read = folder.read(id);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->id, id);
  EXPECT_EQ(read->content, GetParam().content);
  EXPECT_EQ(read->written_ms, 1'765'000'000'123);

  EXPECT_EQ(mode_of(folder.path()), 0700U);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
    EXPECT_EQ(mode_of(entry.path()), 0600U) << entry.path();
  }
  EXPECT_EQ(names.size(), 2U) << "the metadata and one text: the earlier text is gone";
}

INSTANTIATE_TEST_SUITE_P(
    contents, draft_round_trip,
    ::testing::Values(round_trip_case{"untitled_and_empty",
                                      {.path = std::nullopt, .text = "", .encoding = "UTF-8", .line_ending = "LF"}},
                      round_trip_case{"multi_byte_text",
                                      {.path = "/home/u/メモ.txt",
                                       .text = "未保存の行\n😀 second line\n",
                                       .encoding = "Shift_JIS",
                                       .line_ending = "CRLF",
                                       .cursor = 7}},
                      round_trip_case{"path_that_is_not_utf8",
                                      {.path = std::string("/home/u/caf\xE9\xFF.txt"),
                                       .text = "x",
                                       .encoding = "UTF-16 LE",
                                       .line_ending = "CR",
                                       .cursor = 1}},
                      // Device numbers use all 64 bits on some file systems.
                      round_trip_case{
                          "file_as_last_read",
                          {.path = "/home/u/a.txt",
                           .text = "edited\n",
                           .encoding = "UTF-8",
                           .line_ending = "LF",
                           .file = korvane::files::file_identity{.device = 0xFFFF'FFFF'FFFF'FF01U,
                                                                 .file = 1'234'567,
                                                                 .size = 42,
                                                                 .modified_ns = 1'765'000'000'123'456'789}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(draft_store, a_write_cut_short_leaves_the_draft_before_it) {
  const auto folder = open_folder();
  const auto id = new_draft_id();
  const draft_content before{.path = "/home/u/a.txt", .text = "kept\n", .encoding = "UTF-8", .line_ending = "LF"};
  ASSERT_TRUE(folder.write(id, before, 1).has_value());

  // The disk fills up half way through the next text.
  const auto answer = in_child([&]() -> std::string {
    std::signal(SIGXFSZ, SIG_IGN);
    constexpr rlim_t bound = rlim_t{64} * 1024;
    const rlimit limit{.rlim_cur = bound, .rlim_max = bound};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const draft_content after{.path = "/home/u/a.txt",
                              .text = std::string(std::size_t{1024} * 1024, 'y'),
                              .encoding = "UTF-8",
                              .line_ending = "LF"};
    return folder.write(id, after, 2).has_value() ? "the write went through the size limit" : "";
  });
  ASSERT_EQ(answer, std::optional<std::string>(""));

  const auto read = folder.read(id);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->content, before);
  EXPECT_EQ(read->written_ms, 1);
}

TEST_F(draft_store, a_draft_whose_lock_a_window_holds_is_no_orphan) {
  const auto folder = open_folder();
  const auto held_id = new_draft_id();
  const auto orphan_id = new_draft_id();
  const draft_content content{.path = std::nullopt, .text = "t", .encoding = "UTF-8", .line_ending = "LF"};
  ASSERT_TRUE(folder.write(held_id, content, 1).has_value());
  ASSERT_TRUE(folder.write(orphan_id, content, 1).has_value());

  auto locked = folder.lock(held_id);
  ASSERT_TRUE(locked.has_value());
  std::optional<korvane::commands::draft_lock> taken = std::move(*locked);
  if (!taken) {
    FAIL() << "the lock of a draft nobody holds was not taken";
  }
  auto held = std::move(*taken);
  EXPECT_EQ(folder.orphan_ids(), std::vector<std::string>{orphan_id});
  const auto second = folder.lock(held_id);
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->has_value()) << "a second window cannot claim a held draft";

  // Another process holding the lock counts the same.
  const auto from_child = in_child([&]() -> std::string {
    const auto from_child_lock = folder.lock(held_id);
    return from_child_lock && !*from_child_lock ? "" : "the child took a held lock";
  });
  EXPECT_EQ(from_child, std::optional<std::string>(""));

  held.remove_and_release();
  EXPECT_FALSE(fs::exists(folder.path() / (held_id + ".lock")));
  auto ids = folder.orphan_ids();
  EXPECT_EQ(ids.size(), 2U) << "a window that ended leaves an orphan";
  const auto claimed = folder.lock(held_id);
  EXPECT_TRUE(claimed.has_value() && claimed->has_value());
}

TEST_F(draft_store, a_removed_draft_leaves_nothing_but_its_lock) {
  const auto folder = open_folder();
  const auto id = new_draft_id();
  const auto lock = folder.lock(id);
  ASSERT_TRUE(lock.has_value() && lock->has_value());
  ASSERT_TRUE(
      folder.write(id, {.path = std::nullopt, .text = "t", .encoding = "UTF-8", .line_ending = "LF"}, 1).has_value());
  put_file(folder.path() / (id + ".0123abcd.text.tmp"), "left by a write cut short");

  ASSERT_TRUE(folder.remove(id).has_value());
  EXPECT_TRUE(folder.draft_ids().empty());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{id + ".lock"});
}

TEST_F(draft_store, lock_files_left_without_a_draft_go_unless_a_window_holds_them) {
  const auto folder = open_folder();
  const auto left = new_draft_id();
  const auto orphan = new_draft_id();
  const auto running = new_draft_id();
  put_file(folder.path() / (left + ".lock"), "");
  put_file(folder.path() / (orphan + ".lock"), "");
  ASSERT_TRUE(folder.write(orphan, {.path = std::nullopt, .text = "t", .encoding = "UTF-8", .line_ending = "LF"}, 1)
                  .has_value());
  const auto held = folder.lock(running);
  ASSERT_TRUE(held.has_value() && held->has_value());

  folder.remove_unused_locks();
  EXPECT_FALSE(fs::exists(folder.path() / (left + ".lock")));
  EXPECT_TRUE(fs::exists(folder.path() / (orphan + ".lock"))) << "an orphan's lock waits for the window restoring it";
  EXPECT_TRUE(fs::exists(folder.path() / (running + ".lock")));
}

/// A bad draft: what `spoil` does to the files of a good one.
struct bad_draft_case {
  const char* name;
  std::function<void(const fs::path& metadata, const fs::path& text)> spoil;
};

void PrintTo(const bad_draft_case& param, std::ostream* out) {
  *out << param.name;
}

class bad_draft : public draft_store, public ::testing::WithParamInterface<bad_draft_case> {};

fs::path text_file_of(const fs::path& folder, const std::string& id) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with(id) && name.ends_with(".text")) {
      return entry.path();
    }
  }
  return {};
}

TEST_P(bad_draft, is_reported_and_kept) {
  const auto folder = open_folder();
  const auto id = new_draft_id();
  ASSERT_TRUE(
      folder.write(id, {.path = std::nullopt, .text = "good text\n", .encoding = "UTF-8", .line_ending = "LF"}, 1)
          .has_value());
  const auto metadata = folder.path() / (id + ".json");
  const auto text = text_file_of(folder.path(), id);
  GetParam().spoil(metadata, text);

  // In a child, so that a read that blocked would fail the test rather than hang it.
  const auto answer = in_child([&]() -> std::string {
    const auto read = folder.read(id);
    if (read) {
      return "a bad draft was read";
    }
    return read.error().starts_with("draft " + id + ": ") ? "" : "the failure names no draft: " + read.error();
  });
  EXPECT_EQ(answer, std::optional<std::string>(""));
  EXPECT_EQ(folder.orphan_ids(), std::vector<std::string>{id});
  EXPECT_TRUE(fs::exists(metadata)) << "the files stay for the user to look at";
}

void replace_with_folder(const fs::path& path) {
  fs::remove(path);
  fs::create_directory(path);
}

void replace_with_fifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

void rewrite(const fs::path& path, const std::function<void(std::string&)>& change) {
  auto bytes = korvane::testing_support::file_bytes(path).value_or("");
  change(bytes);
  fs::remove(path);
  put_file(path, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    cases, bad_draft,
    ::testing::Values(bad_draft_case{"text_cut_short",
                                     [](const fs::path&, const fs::path& text) { fs::resize_file(text, 4); }},
                      bad_draft_case{"metadata_cut_short",
                                     [](const fs::path& metadata, const fs::path&) { fs::resize_file(metadata, 20); }},
                      bad_draft_case{"text_not_utf8",
                                     [](const fs::path&, const fs::path& text) {
                                       rewrite(text, [](std::string& bytes) { bytes[0] = '\xFF'; });
                                     }},
                      bad_draft_case{"text_is_a_folder",
                                     [](const fs::path&, const fs::path& text) { replace_with_folder(text); }},
                      bad_draft_case{"text_is_a_fifo",
                                     [](const fs::path&, const fs::path& text) { replace_with_fifo(text); }},
                      bad_draft_case{"metadata_is_a_folder",
                                     [](const fs::path& metadata, const fs::path&) { replace_with_folder(metadata); }},
                      bad_draft_case{"text_of_a_gibibyte",
                                     [](const fs::path& metadata, const fs::path& text) {
                                       fs::resize_file(text, std::uintmax_t{1} << 30U);
                                       rewrite(metadata, [](std::string& bytes) {
                                         bytes.replace(bytes.find("\"textBytes\":10"), 14, "\"textBytes\":1073741824");
                                       });
                                     }},
                      bad_draft_case{"text_missing", [](const fs::path&, const fs::path& text) { fs::remove(text); }},
                      bad_draft_case{"metadata_names_a_file_elsewhere",
                                     [](const fs::path& metadata, const fs::path& text) {
                                       rewrite(metadata, [&](std::string& bytes) {
                                         const auto name = text.filename().string();
                                         bytes.replace(bytes.find(name), name.size(), "../../config/secret.text");
                                       });
                                     }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
