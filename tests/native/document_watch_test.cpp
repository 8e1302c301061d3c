// The open document's file changed by another program: its identity tells a
// rewrite, a replace by rename, a link to another file put in its place and its
// removal from the untouched file, and a save refuses to write over such a change
// unless told to overwrite it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ostream>

#include "commands/command_table.hpp"
#include "commands_test_support.hpp"
#include "files/file_identity.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::files::identity_of;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::put_file;
using nlohmann::json;

/// What another program does to the file at `path`; `other` is a second file in the same folder.
using change_fn = void (*)(const fs::path& path, const fs::path& other);

void untouched(const fs::path& /*path*/, const fs::path& /*other*/) {}

void appended(const fs::path& path, const fs::path& /*other*/) {
  std::ofstream(path, std::ios::app) << "their line\n";
}

void same_size_new_time(const fs::path& path, const fs::path& /*other*/) {
  // Rewritten with as many bytes; the time is set apart, as a clock tick may not
  // pass between two writes in a test.
  put_file(path, "THEIR TXT\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 2, info.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void same_size_nanoseconds_apart(const fs::path& path, const fs::path& /*other*/) {
  // The same file, as many bytes, a time that differs from the one read only below the second.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  put_file(path, "MINE TEXT\n");
  constexpr long nanoseconds_per_second = 1'000'000'000;
  const timespec times[2] = {before.st_atim,
                             {before.st_mtim.tv_sec, (before.st_mtim.tv_nsec + 1) % nanoseconds_per_second}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void replaced_by_rename(const fs::path& path, const fs::path& /*other*/) {
  const fs::path temporary = path.string() + ".tmp";
  put_file(temporary, "their text\n");
  fs::rename(temporary, path);
}

void link_swapped_in(const fs::path& path, const fs::path& other) {
  const fs::path link = path.string() + ".link";
  fs::create_symlink(other, link);
  fs::rename(link, path);
}

void deleted(const fs::path& path, const fs::path& /*other*/) {
  fs::remove(path);
}

struct change_case {
  const char* name;
  change_fn change;
  /// Whether the path still names the very file, unchanged.
  bool same;
  /// Whether anything is there afterwards.
  bool present;
  /// Whether a save without `overwrite` is refused.
  bool save_refused;
};

void PrintTo(const change_case& param, std::ostream* out) {
  *out << param.name;
}

const change_case change_cases[] = {
    {"untouched", untouched, true, true, false},
    {"appended", appended, false, true, true},
    {"same_size_new_time", same_size_new_time, false, true, true},
    {"same_size_nanoseconds_apart", same_size_nanoseconds_apart, false, true, true},
    {"replaced_by_rename", replaced_by_rename, false, true, true},
    {"link_swapped_in", link_swapped_in, false, true, true},
    {"deleted", deleted, false, false, false},
};

constexpr const char* our_text = "our text\n";
constexpr const char* other_text = "the other file\n";

class changed_on_disk : public command_test, public testing::WithParamInterface<change_case> {
protected:
  void SetUp() override {
    command_test::SetUp();
    path_ = root() / "document.txt";
    other_ = root() / "other.txt";
    put_file(path_, "mine text\n");
    put_file(other_, other_text);
  }

  korvane::shell::command_result save(const json& overwrite) {
    return save_text(path_, our_text, json{{"encoding", "UTF-8"}, {"lineEnding", "LF"}, {"overwrite", overwrite}});
  }

  fs::path path_;
  fs::path other_;
};

TEST_P(changed_on_disk, identity_tells_the_change) {
  const auto before = identity_of(path_);
  ASSERT_TRUE(before.has_value());
  GetParam().change(path_, other_);
  const auto after = identity_of(path_);
  EXPECT_EQ(after.has_value(), GetParam().present);
  EXPECT_EQ(after == before, GetParam().same);
}

TEST_P(changed_on_disk, save_asks_before_writing_over_it) {
  ASSERT_EQ(run("watch_document", json{{"path", path_.string()}}), json(nullptr));
  GetParam().change(path_, other_);
  const auto before = file_bytes(path_);

  const auto answer = save(nullptr);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  if (GetParam().save_refused) {
    EXPECT_EQ(*answer, (json{{"changedOnDisk", true}}));
    EXPECT_EQ(file_bytes(path_), before) << "nothing is written";
    ASSERT_EQ(save(true), json(nullptr));
  } else {
    EXPECT_EQ(*answer, json(nullptr));
  }
  EXPECT_EQ(file_bytes(path_), our_text);
  // The other file a link led to is written through only when told to overwrite.
  EXPECT_EQ(fs::is_symlink(path_), GetParam().change == link_swapped_in);
  EXPECT_EQ(file_bytes(other_), GetParam().change == link_swapped_in ? our_text : other_text);
  // Our own save is now what the document holds: the next save does not ask.
  EXPECT_EQ(save(false), json(nullptr));
}

TEST_P(changed_on_disk, a_draft_restored_after_it_is_told_it_and_its_save_asks) {
  // The window that wrote the draft knew the file as it read it.
  korvane::commands::document_watch before_the_end;
  ASSERT_EQ(before_the_end.watch(path_.string()), json(nullptr));
  const auto then = before_the_end.known_file(path_.string());
  ASSERT_TRUE(then.has_value());
  EXPECT_EQ(before_the_end.known_file((root() / "other.txt").string()), std::nullopt);
  GetParam().change(path_, other_);

  auto watch = std::make_shared<korvane::commands::document_watch>();
  const auto told = watch->watch_since(path_.string(), then);
  ASSERT_TRUE(told.has_value()) << told.error();
  const std::optional<std::string> expected_kind =
      GetParam().same ? std::nullopt : std::optional<std::string>(GetParam().present ? "changed" : "deleted");
  EXPECT_EQ(*told, expected_kind);

  const auto handler = korvane::commands::command_handler(korvane::testing_support::app_identifier,
                                                          korvane::commands::start_file(std::nullopt),
                                                          std::make_shared<korvane::commands::host_document>(), watch);
  const auto run_on = [&](const char* name, json args) {
    const korvane::testing_support::json_command_args decoded{name, std::move(args)};
    return handler(name, decoded).value();
  };
  ASSERT_EQ(run_on("replace_document", json{{"version", 1},
                                            {"text", our_text},
                                            {"path", path_.string()},
                                            {"encoding", "UTF-8"},
                                            {"lineEnding", "LF"},
                                            {"dirty", true}}),
            json(nullptr));
  const auto saved = run_on(
      "save_document", json{{"path", path_.string()}, {"version", 1}, {"encoding", "UTF-8"}, {"lineEnding", "LF"}});
  EXPECT_EQ(saved, (GetParam().save_refused ? json{{"changedOnDisk", true}} : json(nullptr)));
}

INSTANTIATE_TEST_SUITE_P(document_watch, changed_on_disk, testing::ValuesIn(change_cases),
                         [](const testing::TestParamInfo<change_case>& param_info) {
                           return std::string(param_info.param.name);
                         });

class document_watch_saves : public command_test {};

TEST_F(document_watch_saves, only_the_watched_file_that_existed_is_checked) {
  const fs::path watched = root() / "watched.txt";
  const fs::path elsewhere = root() / "elsewhere.txt";
  put_file(elsewhere, "before\n");
  const auto save_to = [&](const fs::path& path) { return save_text(path, our_text); };

  // A new document's name: nothing was there when it was watched.
  ASSERT_EQ(run("watch_document", json{{"path", watched.string()}}), json(nullptr));
  put_file(watched, "someone else's\n");
  EXPECT_EQ(save_to(watched), json(nullptr));
  EXPECT_EQ(file_bytes(watched), our_text);

  // Save As to another file: the save dialog asked about that one.
  std::ofstream(elsewhere, std::ios::app) << "more\n";
  EXPECT_EQ(save_to(elsewhere), json(nullptr));

  // Nothing watched after New.
  std::ofstream(watched, std::ios::app) << "more\n";
  ASSERT_EQ(run("watch_document", json{{"path", nullptr}}), json(nullptr));
  EXPECT_EQ(save_to(watched), json(nullptr));
}

TEST_F(document_watch_saves, a_change_made_after_the_file_was_read_is_not_taken_as_seen) {
  const fs::path path = root() / "read.txt";
  put_file(path, "as read\n");
  ASSERT_TRUE(run("open_document", json{{"path", path.string()}}).has_value());
  std::ofstream(path, std::ios::app) << "appended before the watch began\n";
  ASSERT_EQ(run("watch_document", json{{"path", path.string()}}), json(nullptr));
  EXPECT_EQ(save_text(path, our_text), (json{{"changedOnDisk", true}}));
  EXPECT_EQ(file_bytes(path), "as read\nappended before the watch began\n");
}

TEST_F(document_watch_saves, a_watch_starts_from_the_last_file_read_or_written_only_at_its_path) {
  const fs::path read = root() / "read.txt";
  const fs::path saved_as = root() / "saved as.txt";
  put_file(read, "as read\n");
  ASSERT_TRUE(run("open_document", json{{"path", read.string()}}).has_value());
  // Save As to another name, changed by another program before the page watches it.
  ASSERT_EQ(save_text(saved_as, our_text), json(nullptr));
  std::ofstream(saved_as, std::ios::app) << "theirs\n";
  ASSERT_EQ(run("watch_document", json{{"path", saved_as.string()}}), json(nullptr));
  EXPECT_EQ(save_text(saved_as, our_text), (json{{"changedOnDisk", true}}));

  // The read of the first file was left behind by the write: it is watched as it is now.
  std::ofstream(read, std::ios::app) << "theirs\n";
  ASSERT_EQ(run("watch_document", json{{"path", read.string()}}), json(nullptr));
  EXPECT_EQ(save_text(read, our_text), json(nullptr));
}

TEST_F(document_watch_saves, overwrite_must_be_a_boolean) {
  const auto answer =
      save_text(root() / "a.txt", our_text, json{{"encoding", "UTF-8"}, {"lineEnding", "LF"}, {"overwrite", "yes"}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "command save_document could not read its argument `overwrite`: expected a boolean");
}

TEST_F(document_watch_saves, a_draft_that_knew_no_file_watches_it_as_it_is_now) {
  const fs::path path = root() / "a.txt";
  put_file(path, "written since\n");
  korvane::commands::document_watch watch;
  const auto told = watch.watch_since(path.string(), std::nullopt);
  ASSERT_TRUE(told.has_value()) << told.error();
  EXPECT_EQ(*told, std::nullopt);
  EXPECT_EQ(watch.known_file(path.string()), identity_of(path));
}

} // namespace
