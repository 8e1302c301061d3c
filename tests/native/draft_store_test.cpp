// The drafts folder on a real disk: what a window writes comes back whole, only the
// user can read it, a write cut short keeps the draft before it, a running window's
// lock keeps its draft from the others, and a bad draft is reported and kept.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "commands/draft_store.hpp"
#include "commands_test_support.hpp"

namespace {

/// While set, flushing a draft's text to the disk fails as a failing disk makes it fail.
std::atomic<bool> text_flush_fails{false};

// Asks /proc which path the descriptor was opened on, since `fsync` gets only a number. A failed
// `readlink` gives -1 and counts as "not a draft's text".
bool is_draft_text_being_written(int fd) {
  std::array<char, 4096> target{};
  const auto link = "/proc/self/fd/" + std::to_string(fd);
  // `readlink` adds no terminating zero, so the name's end is known only from the returned length.
  const auto length = ::readlink(link.c_str(), target.data(), target.size() - 1);
  return length > 0 && std::string_view(target.data(), static_cast<std::size_t>(length)).ends_with(".text.tmp");
}

} // namespace

// The test program's own fsync, which the draft store calls in place of the C library's: it
// fails on demand for a draft's text and otherwise asks the kernel as the library does.
extern "C" int fsync(int fd) {
  // Both conditions are needed: with the flag set, flushes of descriptors whose path does not end
  // in ".text.tmp" still reach the kernel, so a failure can be put down to the text alone.
  if (text_flush_fails && is_draft_text_being_written(fd)) {
    errno = EIO;
    return -1;
  }
  // `syscall` returns -1 and sets `errno` on failure, just as the library's `fsync` does, so
  // callers see no difference.
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;
using korvane::commands::draft_content;
using korvane::commands::draft_folder;
using korvane::commands::new_draft_id;
using korvane::testing_support::command_test;
using korvane::testing_support::in_child;
using korvane::testing_support::put_file;

// `lstat` reports on a link itself rather than its target. The mask drops the file type and keeps
// the permission and special bits; a failed call gives 0, which matches neither 0700 nor 0600.
unsigned mode_of(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777U : 0U;
}

/// Expects draft `id` in `folder` to read back as `content`.
void expect_reads_back(const draft_folder& folder, const std::string& id, const draft_content& content) {
  // A failed ASSERT leaves only this helper, not the test that called it, so later steps of the
  // test still run.
  const auto read = folder.read(id);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->content, content);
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

// GoogleTest finds this through argument-dependent lookup and names the case in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const round_trip_case& param, std::ostream* out) {
  *out << param.name;
}

class draft_round_trip : public draft_store, public ::testing::WithParamInterface<round_trip_case> {};

TEST_P(draft_round_trip, a_written_draft_reads_back_whole_and_only_its_owner_may_read_it) {
  const auto folder = open_folder();
  const auto id = new_draft_id();
  // Written first under the same id, so the test covers replacing a draft as well as making one,
  // and the earlier text file has to disappear.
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
    // Checked for each file in the folder, so a metadata file readable by others fails the test
    // just as a text file would.
    EXPECT_EQ(mode_of(entry.path()), 0600U) << entry.path();
  }
  EXPECT_EQ(names.size(), 2U) << "the metadata and one text: the earlier text is gone";
}

// The values are picked to break a careless encoding. The bytes E9 FF are not valid UTF-8, which
// JSON strings require. The device number is above the signed 64-bit maximum, and the modification
// time is above 2^53, so passing either through a double could change it.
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
    // Going past the file size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write fails with an error that `folder.write` has to report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The text is 1 MiB and the bound 64 KiB, so a part of the text can reach the disk before
    // writing fails.
    constexpr rlim_t bound = rlim_t{64} * 1024;
    // The hard limit is lowered too, and an ordinary process cannot raise it again. That is why
    // this happens in a child: the limit must not stay with the test program.
    const rlimit limit{.rlim_cur = bound, .rlim_max = bound};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const draft_content after{.path = "/home/u/a.txt",
                              .text = std::string(std::size_t{1024} * 1024, 'y'),
                              .encoding = "UTF-8",
                              .line_ending = "LF"};
    return folder.write(id, after, 2).has_value() ? "the write went through the size limit" : "";
  });
  // The comparison is with an optional that holds a value, so a child that gave no answer fails
  // the test as well.
  ASSERT_EQ(answer, std::optional<std::string>(""));

  const auto read = folder.read(id);
  ASSERT_TRUE(read.has_value()) << read.error();
  // Text and time must both be those of the first write; a new time beside the old text would mean
  // the metadata had been replaced too early.
  EXPECT_EQ(read->content, before);
  EXPECT_EQ(read->written_ms, 1);
}

// A file just under the open bound in a single-byte encoding doubles or triples as UTF-8;
// the draft of what was opened must still read back.
TEST_F(draft_store, a_draft_larger_than_the_open_bound_reads_back) {
  const auto folder = open_folder();
  const auto id = new_draft_id();
  // One byte past the bound for opened documents. 'x' takes one byte in UTF-8, so the character
  // count is also the size in bytes.
  const draft_content large{.path = "/home/u/cyrillic.txt",
                            .text = std::string(korvane::commands::document_size_limit + 1, 'x'),
                            .encoding = "windows-1251",
                            .line_ending = "LF"};
  ASSERT_TRUE(folder.write(id, large, 1).has_value());
  expect_reads_back(folder, id, large);
}

// A crash must find either the whole old draft or the whole new one: the text is on the
// disk, under its own name, before the metadata that names it is.
TEST_F(draft_store, the_text_is_renamed_into_place_before_the_metadata_that_names_it) {
  const auto folder = open_folder();
  const auto id = new_draft_id();
  // The watch is set up before the write because inotify reports only what happens afterwards.
  // Non-blocking mode makes the later read fail at once, rather than hang, if nothing was renamed.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // `IN_MOVED_TO` reports only names that arrive by a rename, so creating and filling the
  // temporary files adds no events.
  ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(), IN_MOVED_TO), 0);
  ASSERT_TRUE(folder.write(id, {.path = std::nullopt, .text = "words", .encoding = "UTF-8", .line_ending = "LF"}, 1)
                  .has_value());

  std::vector<std::string> renamed;
  // The bytes are read as `inotify_event` records below, so the buffer needs that type's
  // alignment.
  alignas(inotify_event) std::array<char, 8192> buffer{};
  // One read returns as many whole queued events as fit, in the order they happened. On failure
  // the length is -1, the loop does not run, and the size check below fails.
  const auto length = ::read(watch, buffer.data(), buffer.size());
  ::close(watch);
  for (ssize_t at = 0; at < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
    renamed.emplace_back(event->name);
    // Records vary in length: a fixed header is followed by `len` bytes of name with its padding.
    // Stepping by the header size alone would land inside the name.
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  ASSERT_EQ(renamed.size(), 2U);
  // The middle of the text's name is not known to the test, so only its start and end are
  // compared.
  EXPECT_TRUE(renamed[0].starts_with(id) && renamed[0].ends_with(".text")) << renamed[0];
  EXPECT_EQ(renamed[1], id + ".json");
}

TEST_F(draft_store, a_text_that_cannot_be_flushed_fails_the_write_and_keeps_the_draft_before) {
  const auto folder = open_folder();
  const auto id = new_draft_id();
  const draft_content before{.path = "/home/u/a.txt", .text = "kept\n", .encoding = "UTF-8", .line_ending = "LF"};
  ASSERT_TRUE(folder.write(id, before, 1).has_value());

  // Set only after the first draft is written, since that write needs its flush to succeed.
  text_flush_fails = true;
  const auto written =
      folder.write(id, {.path = "/home/u/a.txt", .text = "lost\n", .encoding = "UTF-8", .line_ending = "LF"}, 2);
  // Cleared before the first assertion, which returns from the test when it fails; the flag is
  // global and would otherwise make later tests' writes fail.
  text_flush_fails = false;
  ASSERT_FALSE(written.has_value()) << "a text that may not be on the disk counted as written";
  EXPECT_TRUE(written.error().starts_with("cannot write ")) << written.error();
  expect_reads_back(folder, id, before);
}

TEST_F(draft_store, temporary_files_left_by_writes_cut_short_go_unless_their_window_runs) {
  const auto folder = open_folder();
  const auto ended = new_draft_id();
  const auto running = new_draft_id();
  const draft_content content{.path = std::nullopt, .text = "t", .encoding = "UTF-8", .line_ending = "LF"};
  ASSERT_TRUE(folder.write(ended, content, 1).has_value());
  // A temporary starts with its draft's id, which ties it to the lock of the window writing it.
  // Both leftovers have the same form, so only the lock on `running` tells them apart.
  const auto ended_left = folder.path() / (ended + ".0123456789abcdef.text.tmp");
  const auto running_left = folder.path() / (running + ".fedcba9876543210.text.tmp");
  put_file(ended_left, "half a text");
  put_file(running_left, "a write under way");
  // Stands in for a running window, and must stay in scope until the sweep is done. The result has
  // two layers: the outer one is missing on an error, the inner one when someone else holds the
  // lock.
  const auto held = folder.lock(running);
  ASSERT_TRUE(held.has_value() && held->has_value());

  folder.remove_unused_temporaries();
  EXPECT_FALSE(fs::exists(ended_left));
  EXPECT_TRUE(fs::exists(running_left)) << "a running window's write is left alone";
  // The sweep may take the ended window's leftover, but not the finished text that shares its id.
  expect_reads_back(folder, ended, content);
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
  // Moved out of the result into an optional of its own, so that "no error" and "lock taken" are
  // checked one after the other before the lock is used.
  std::optional<korvane::commands::draft_lock> taken = std::move(*locked);
  if (!taken) {
    FAIL() << "the lock of a draft nobody holds was not taken";
  }
  auto held = std::move(*taken);
  // Both drafts are on the disk and equally good; the held lock alone keeps the first off the
  // list.
  EXPECT_EQ(folder.orphan_ids(), std::vector<std::string>{orphan_id});
  // The second claim comes from the same process on purpose. A plain `fcntl` record lock belongs
  // to the process and would let it through.
  const auto second = folder.lock(held_id);
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->has_value()) << "a second window cannot claim a held draft";

  // Another process holding the lock counts the same.
  const auto from_child = in_child([&]() -> std::string {
    const auto from_child_lock = folder.lock(held_id);
    // Only "no error, but no lock either" passes. An error while locking is reported like a lock
    // wrongly taken.
    return from_child_lock && !*from_child_lock ? "" : "the child took a held lock";
  });
  EXPECT_EQ(from_child, std::optional<std::string>(""));

  held.remove_and_release();
  EXPECT_FALSE(fs::exists(folder.path() / (held_id + ".lock")));
  // The draft's own files outlast its lock, so `held_id` now joins `orphan_id` on the list.
  auto ids = folder.orphan_ids();
  EXPECT_EQ(ids.size(), 2U) << "a window that ended leaves an orphan";
  // The lock file was deleted above, so claiming the draft again has to work without one being
  // there.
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
  // A leftover whose middle part belongs to no finished text, so `remove` cannot find it through
  // the metadata's text name and has to go by the id.
  put_file(folder.path() / (id + ".0123abcd.text.tmp"), "left by a write cut short");

  ASSERT_TRUE(folder.remove(id).has_value());
  EXPECT_TRUE(folder.draft_ids().empty());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  // The lock file stays because this test still holds the lock; `remove` clears the draft's
  // content, not the claim on it.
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
  // This id has neither a draft nor a planted file: `lock` itself makes the lock file, and being
  // held is the only ground for keeping it.
  const auto held = folder.lock(running);
  ASSERT_TRUE(held.has_value() && held->has_value());

  folder.remove_unused_locks();
  EXPECT_FALSE(fs::exists(folder.path() / (left + ".lock")));
  EXPECT_TRUE(fs::exists(folder.path() / (orphan + ".lock"))) << "an orphan's lock waits for the window restoring it";
  EXPECT_TRUE(fs::exists(folder.path() / (running + ".lock")));
}

/// A drafts folder that someone else could write into: what `plant` puts at its path.
struct untrusted_folder_case {
  const char* name;
  // Called when the parent folder exists but nothing is at `drafts` yet, so each case creates the
  // entry itself.
  std::function<void(const fs::path& drafts)> plant;
  // The end of the expected message, after the path and a space. It is compared exactly, so a
  // refusal on other grounds does not pass.
  const char* why;
  bool needs_root = false;
};

void PrintTo(const untrusted_folder_case& param, std::ostream* out) {
  *out << param.name;
}

class untrusted_folder : public draft_store, public ::testing::WithParamInterface<untrusted_folder_case> {};

TEST_P(untrusted_folder, is_refused_and_left_as_it_is) {
  if (GetParam().needs_root && ::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a folder to another user";
  }
  const auto drafts = root() / "state" / "drafts";
  fs::create_directories(drafts.parent_path());
  GetParam().plant(drafts);

  const auto folder = draft_folder::open(drafts);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error(), drafts.string() + " " + GetParam().why);
  // `canonical` follows the planted link, so in that case it is the linked folder that must have
  // stayed empty.
  EXPECT_TRUE(fs::is_empty(fs::canonical(drafts))) << "nothing is written into a refused folder";
}

// The permissions are set in a second step because creation is subject to the umask. With a umask
// of 022 a new folder gets 0755, and the group's write bit these cases rely on would be missing.
void make_folder(const fs::path& path, fs::perms permissions) {
  fs::create_directory(path);
  fs::permissions(path, permissions);
}

INSTANTIATE_TEST_SUITE_P(
    cases, untrusted_folder,
    ::testing::Values(untrusted_folder_case{"link_to_a_private_folder",
                                            [](const fs::path& drafts) {
                                              // The target is private to its owner, so being
                                              // reached through a link is the only thing left to
                                              // refuse.
                                              make_folder(drafts.parent_path() / "elsewhere", fs::perms::owner_all);
                                              // A relative target is resolved from the folder
                                              // holding the link, so "elsewhere" means the sibling
                                              // made on the line before.
                                              fs::create_directory_symlink("elsewhere", drafts);
                                            },
                                            "is a symbolic link, not a folder"},
                      untrusted_folder_case{"group_may_write",
                                            [](const fs::path& drafts) {
                                              make_folder(drafts, fs::perms::owner_all | fs::perms::group_all);
                                            },
                                            "can be written by other users"},
                      untrusted_folder_case{"anyone_may_write",
                                            [](const fs::path& drafts) {
                                              // This gives mode 0703: the group has no rights at
                                              // all, so the write bit for others must be enough
                                              // for a refusal.
                                              make_folder(drafts, fs::perms::owner_all | fs::perms::others_write |
                                                                      fs::perms::others_exec);
                                            },
                                            "can be written by other users"},
                      untrusted_folder_case{"another_users_folder",
                                            [](const fs::path& drafts) {
                                              // Mode 0700 passes the permission check, which
                                              // leaves the owner as the only ground for refusal.
                                              make_folder(drafts, fs::perms::owner_all);
                                              ASSERT_EQ(::chown(drafts.c_str(), 65534, 65534), 0);
                                            },
                                            "belongs to another user", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

/// A bad draft: what `spoil` does to the files of a good one.
struct bad_draft_case {
  const char* name;
  std::function<void(const fs::path& metadata, const fs::path& text)> spoil;
};

void PrintTo(const bad_draft_case& param, std::ostream* out) {
  *out << param.name;
}

class bad_draft : public draft_store, public ::testing::WithParamInterface<bad_draft_case> {};

// Looks the text up by the start and end of its name, as the part between is not known here. A
// ".text.tmp" leftover does not match; without a match the path is empty.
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
  // The bad draft is still listed as an orphan, so listing must not depend on the draft being
  // readable.
  EXPECT_EQ(folder.orphan_ids(), std::vector<std::string>{id});
  EXPECT_TRUE(fs::exists(metadata)) << "the files stay for the user to look at";
}

void replace_with_folder(const fs::path& path) {
  fs::remove(path);
  fs::create_directory(path);
}

// Opening a FIFO for reading normally blocks until a writer appears, and none ever does here; this
// is the case that the child process in the test guards against.
void replace_with_fifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// Hands the whole content to `change` for editing in place, then puts a new file at the same path.
// Any change of length is the caller's to match in the metadata.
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
                                       // The byte FF never occurs in UTF-8. The length stays at 10
                                       // bytes, so the size recorded in the metadata still fits
                                       // and only the encoding is wrong.
                                       rewrite(text, [](std::string& bytes) { bytes[0] = '\xFF'; });
                                     }},
                      bad_draft_case{"text_is_a_folder",
                                     [](const fs::path&, const fs::path& text) { replace_with_folder(text); }},
                      bad_draft_case{"text_is_a_fifo",
                                     [](const fs::path&, const fs::path& text) { replace_with_fifo(text); }},
                      bad_draft_case{"metadata_is_a_folder",
                                     [](const fs::path& metadata, const fs::path&) { replace_with_folder(metadata); }},
                      bad_draft_case{"text_past_the_draft_bound",
                                     [](const fs::path& metadata, const fs::path& text) {
                                       // The text file and the recorded size both become one byte
                                       // more than the bound, so they agree with each other and a
                                       // mismatch cannot be the reason for refusal.
                                       constexpr auto size = korvane::commands::draft_text_size_limit + 1;
                                       // Growing a file this way fills it with zero bytes, which
                                       // are valid UTF-8, so the encoding gives no reason for
                                       // refusal either.
                                       fs::resize_file(text, size);
                                       rewrite(metadata, [](std::string& bytes) {
                                         // "good text\n" is 10 bytes, and the sought piece, from
                                         // the opening quote to the digits, is 14 characters. It
                                         // is sought without a space after the colon; if the
                                         // metadata's layout changes, `find` misses and `replace`
                                         // throws.
                                         bytes.replace(bytes.find("\"textBytes\":10"), 14,
                                                       "\"textBytes\":" + std::to_string(size));
                                       });
                                     }},
                      bad_draft_case{"text_missing", [](const fs::path&, const fs::path& text) { fs::remove(text); }},
                      bad_draft_case{"metadata_names_a_file_elsewhere",
                                     [](const fs::path& metadata, const fs::path& text) {
                                       rewrite(metadata, [&](std::string& bytes) {
                                         const auto name = text.filename().string();
                                         // From root/state/drafts this name climbs to root/config.
                                         // It keeps the ".text" ending, and the real text stays in
                                         // place, so only the name in the metadata is bad.
                                         bytes.replace(bytes.find(name), name.size(), "../../config/secret.text");
                                       });
                                     }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
