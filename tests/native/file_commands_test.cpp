// Reading and writing whole documents, and naming the configuration directory.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::as_unprivileged_user;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::in_child;
using korvane::testing_support::put_file;
using korvane::testing_support::scoped_env;
using nlohmann::json;

// The helpers wrap their arguments in JSON and go through `run`, so a test sees what a command
// answers: a JSON value, or the error text in its place.
class file_commands : public command_test {
protected:
  korvane::shell::command_result write(const fs::path& path, const std::string& content) {
    return run("write_file", json{{"path", path.string()}, {"content", content}});
  }
  korvane::shell::command_result read(const fs::path& path) { return run("read_file", json{{"path", path.string()}}); }

  // Masking with 07777 drops the file type and keeps the set-ID and sticky bits beside the nine
  // rwx bits. `stat` follows links, so a link reports its target's bits. A failed `stat` marks the
  // test failed, and the zeroed struct then yields 0.
  static unsigned permission_bits(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
};

struct round_trip_case {
  const char* name;
  std::string content;
};

// The first literal is split after the byte order mark because a hex escape takes in every hex
// digit that follows: the "f" of "first" would join \xBF. The NUL sample passes its length, 3,
// since building a string from the bare pointer would stop at "a".
const round_trip_case round_trips[] = {
    {"bom_crlf_and_non_ascii", "\xEF\xBB\xBF"
                               "first line\r\nz\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC\r\n\xF0\x9F\x98\x80"},
    {"lone_cr_and_lf_kept", "a\rb\nc\r\n"},
    {"empty", ""},
    {"nul_byte", std::string("a\0b", 3)},
};

TEST_F(file_commands, text_round_trips_byte_for_byte) {
  for (const auto& sample : round_trips) {
    SCOPED_TRACE(sample.name);
    const fs::path path = root() / (std::string(sample.name) + ".txt");
    ASSERT_TRUE(write(path, sample.content).has_value());
    // The disk is checked before the read, so that a change made by the write and undone by the
    // read cannot pass as a round trip.
    EXPECT_EQ(file_bytes(path), sample.content);
    const auto answer = read(path);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->get<std::string>(), sample.content);
  }
}

TEST_F(file_commands, a_leading_byte_order_mark_reaches_the_page_as_u_feff) {
  put_file(root() / "bom.txt", "\xEF\xBB\xBFhi");
  const auto answer = read(root() / "bom.txt");
  ASSERT_TRUE(answer.has_value());
  // EF BB BF is U+FEFF in UTF-8. The read keeps it as part of the text instead of stripping it.
  EXPECT_TRUE(answer->get<std::string>().starts_with("\xEF\xBB\xBF"));
}

struct utf8_case {
  const char* name;
  std::string bytes;
  bool valid;
};

// Several rows sit on either side of a limit: F4 8F BF BF is U+10FFFF, the last code point, and F4
// 90 80 80 is one past it; ED 9F BF is U+D7FF, and ED A0 80 is the first surrogate, U+D800. The
// overlong rows spell a code point in more bytes than it needs: C0 AF and E0 80 AF both work out
// to 2F, a plain slash.
const utf8_case utf8_cases[] = {
    {"ascii", "plain", true},
    {"two_byte", "\xC3\xA9", true},
    {"three_byte", "\xE2\x82\xAC", true},
    {"four_byte_max", "\xF4\x8F\xBF\xBF", true},
    {"last_before_surrogates", "\xED\x9F\xBF", true},
    {"overlong_two_byte", "\xC0\xAF", false},
    {"overlong_c1", "\xC1\xBF", false},
    {"overlong_three_byte", "\xE0\x80\xAF", false},
    {"overlong_four_byte", "\xF0\x8F\xBF\xBF", false},
    {"surrogate", "\xED\xA0\x80", false},
    {"above_u10ffff", "\xF4\x90\x80\x80", false},
    {"lead_f5", "\xF5\x80\x80\x80", false},
    {"lone_continuation", "\x80", false},
    {"truncated_at_end", "\xE6\x97", false},
    {"truncated_before_ascii", "\xE6\x97z", false},
    {"latin1", "caf\xE9", false},
};

TEST_F(file_commands, read_accepts_only_well_formed_utf8) {
  // The same bytes after a long ASCII run exercise the fast path over plain text.
  for (const std::string prefix : {"", "0123456789abcdefghij"}) {
    for (const auto& sample : utf8_cases) {
      SCOPED_TRACE(std::string(sample.name) + " after " + std::to_string(prefix.size()) + " ASCII bytes");
      const fs::path path = root() / "sample.txt";
      // The prefix also follows the sample, so the 20-byte run tests that checking resumes
      // properly after a multi-byte sequence. Only with the empty prefix does "truncated_at_end"
      // really end the file; otherwise the digit 0 interrupts it.
      put_file(path, prefix + sample.bytes + prefix);
      const auto answer = read(path);
      if (sample.valid) {
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(answer->get<std::string>(), prefix + sample.bytes + prefix);
      } else {
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), "stream did not contain valid UTF-8");
      }
    }
  }
}

TEST_F(file_commands, read_failures_answer_the_system_text) {
  fs::create_directory(root() / "folder");
  const struct {
    fs::path path;
    const char* text;
  } failures[] = {
      {root() / "missing.txt", "No such file or directory (os error 2)"},
      {root() / "folder", "Is a directory (os error 21)"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.path.string());
    const auto answer = read(failure.path);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), failure.text);
  }
}

TEST_F(file_commands, write_creates_the_missing_folder_chain) {
  const fs::path path = root() / "a" / "b" / "c" / "doc.txt";
  const auto answer = write(path, "deep");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // A successful write has nothing to report, so it answers JSON null, which is distinct from an
  // error.
  EXPECT_TRUE(answer->is_null());
  EXPECT_EQ(file_bytes(path), "deep");
}

TEST_F(file_commands, empty_content_empties_an_existing_file_and_leaves_no_temporary) {
  const fs::path path = root() / "doc.txt";
  put_file(path, "old content");
  ASSERT_TRUE(write(path, "").has_value());
  EXPECT_EQ(fs::file_size(path), 0u);
  // Directory iteration skips "." and "..", so a count of 1 is the document alone; a temporary
  // left behind would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 1);
}

TEST_F(file_commands, write_through_a_symbolic_link_keeps_the_link) {
  fs::create_directory(root() / "real");
  put_file(root() / "real" / "doc.txt", "old");
  const fs::path real_file = root() / "real" / "doc.txt";
  // Row order matters: "chained" points at absolute-link.txt, which the first pass of the loop
  // creates. Relative targets resolve from the folder holding the link, not from the working
  // directory. The target of "dangling" does not exist yet, so the write has to create it where
  // the link points.
  const struct {
    const char* name;
    fs::path target;
    fs::path written;
  } links[] = {
      {"absolute", real_file, real_file},
      {"relative", fs::path("real") / "doc.txt", real_file},
      {"chained", "absolute-link.txt", real_file},
      {"dangling", fs::path("real") / "new.txt", root() / "real" / "new.txt"},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.name);
    const fs::path link_path = root() / (std::string(link.name) + "-link.txt");
    fs::create_symlink(link.target, link_path);
    // The text differs for each link, because three of them lead to the same file and a write that
    // did nothing would otherwise pass on the previous row's content.
    const std::string content = std::string("through the ") + link.name + " link";
    ASSERT_TRUE(write(link_path, content).has_value());
    // Renaming a new file onto the link's own path would replace the link with a plain file. The
    // link must still be one, with its target spelled as before.
    EXPECT_TRUE(fs::is_symlink(link_path));
    EXPECT_EQ(fs::read_symlink(link_path), link.target);
    EXPECT_EQ(file_bytes(link.written), content);
  }
}

TEST_F(file_commands, an_existing_file_keeps_its_permission_bits) {
  // Every mode lets its owner write; a read-only file refuses the save (its own test).
  for (const unsigned mode : {0600u, 0640u, 0755u, 0604u, 0660u, 0700u}) {
    SCOPED_TRACE(mode);
    const fs::path path = root() / ("mode-" + std::to_string(mode) + ".txt");
    put_file(path, "old");
    // `chmod` sets the exact mode whatever the umask is. Modes such as 0660 show whether a save
    // restores the bits itself: a file newly created with 0660 under a umask of 022 would end up
    // 0640.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(write(path, "new").has_value());
    EXPECT_EQ(permission_bits(path), mode);
    EXPECT_EQ(file_bytes(path), "new");
  }
}

TEST_F(file_commands, a_new_file_gets_read_write_bits_less_the_umask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    // The umask belongs to the whole process, so it is put back right after the write and before
    // any assertion: a failing ASSERT returns from the test and would leave the changed mask to
    // later tests.
    const mode_t old_mask = ::umask(mask);
    const fs::path path = root() / ("new-" + std::to_string(mask) + ".txt");
    const auto answer = write(path, "fresh");
    ::umask(old_mask);
    ASSERT_TRUE(answer.has_value());
    // With a mask of 022 this expects 0644, and with 077 it expects 0600.
    EXPECT_EQ(permission_bits(path), 0666u & ~static_cast<unsigned>(mask));
  }
}

TEST_F(file_commands, write_failures_answer_the_system_text_and_change_nothing) {
  put_file(root() / "blocker", "a plain file");
  fs::create_symlink("blocker", root() / "link-to-blocker");
  fs::create_directory(root() / "folder");
  put_file(root() / "folder" / "inside.txt", "kept");
  // The first three rows use a plain file as a folder, directly, one level deeper and through a
  // link. The path "made" joined with an empty name ends in a slash, so it names a folder rather
  // than a document, and it must be refused before "made" is created. The empty path names nothing
  // at all.
  const struct {
    fs::path path;
    const char* text;
  } failures[] = {
      {root() / "blocker" / "doc.txt", "Not a directory (os error 20)"},
      {root() / "blocker" / "sub" / "doc.txt", "Not a directory (os error 20)"},
      {root() / "link-to-blocker" / "doc.txt", "Not a directory (os error 20)"},
      {root() / "folder", "Is a directory (os error 21)"},
      {root() / "made" / "", "Is a directory (os error 21)"},
      {fs::path(), "No such file or directory (os error 2)"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.path.string());
    const auto answer = write(failure.path, "new");
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), failure.text);
  }
  EXPECT_EQ(file_bytes(root() / "blocker"), "a plain file");
  EXPECT_EQ(file_bytes(root() / "folder" / "inside.txt"), "kept");
  // Only inside.txt may be there: the refused save onto the folder must not leave a temporary
  // inside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root() / "folder"), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(root() / "made"));
}

TEST_F(file_commands, a_read_only_file_refuses_new_content_to_every_writer) {
  // Anyone may create files beside it, so only the file's own bits can refuse.
  fs::permissions(root(), fs::perms::all);
  for (const unsigned mode : {0444u, 0440u, 0400u, 0000u}) {
    SCOPED_TRACE(mode);
    const fs::path path = root() / ("locked-" + std::to_string(mode) + ".txt");
    put_file(path, "kept");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    // Both outcomes become a string, so a save that wrongly goes through shows up as "saved" in
    // the comparison.
    const auto save = [&] {
      const auto answer = write(path, "new");
      return answer ? std::string("saved") : answer.error();
    };
    // This process: root in the first run of make native-test, whom the system would let write.
    EXPECT_EQ(save(), "Permission denied (os error 13)");
    // A user whom the system's own check refuses.
    EXPECT_EQ(as_unprivileged_user(save), "Permission denied (os error 13)");
    // This has to come before the `chmod` below, which overwrites the mode being checked. It
    // catches a save that loosens the bits and then fails.
    EXPECT_EQ(permission_bits(path), mode);
    // Readable again, so that the test may look: an ordinary owner cannot read a file of 0000.
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    EXPECT_EQ(file_bytes(path), "kept");
  }
}

TEST_F(file_commands, a_write_cut_short_by_the_file_size_limit_keeps_the_old_file) {
  const fs::path path = root() / "doc.txt";
  put_file(path, "the old content");
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the signal
  // ignored, the write fails with EFBIG instead, which is the error 27 expected below.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary user can raise
  // the soft one again afterwards.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The content is 64 KiB against a limit of 1 KiB, so the save can get some bytes out before it
  // fails. The limit and the handler are restored before the assertions, which may leave the test
  // early.
  const auto answer = write(path, std::string(64 * 1024, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "File too large (os error 27)");
  EXPECT_EQ(file_bytes(path), "the old content");
  // The partly written temporary must be gone too, leaving just the document.
  EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 1);
}

TEST_F(file_commands, a_path_holding_nul_is_refused_before_the_disk) {
  using namespace std::string_literals;
  put_file(root() / "hello.txt", "hello");
  put_file(root() / "notes.txt", "notes");
  put_file(root() / "dir" / ".x", "an unrelated hidden file");
  const std::string invalid = "Invalid argument (os error 22)";
  const std::string base = root().string() + "/";
  // System calls take a path only up to its first NUL, so "hello.txt\0.ignored" would reach
  // hello.txt and "made\0/doc.txt" would reach "made". The `s` suffix keeps the bytes after the
  // NUL in the string; a plain literal would lose them when converted.
  const struct {
    const char* name;
    const char* command;
    std::string path;
  } cases[] = {
      {"read_stops_at_nul", "read_file", base + "hello.txt\0.ignored"s},
      {"write_stops_at_nul", "write_file", base + "notes.txt\0.backup"s},
      {"write_ends_in_nul", "write_file", base + "dir/x\0"s},
      {"nul_in_a_folder_name", "write_file", base + "made\0/doc.txt"s},
      {"nul_alone", "read_file", "\0"s},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.name);
    // A child, so that a save that never ends fails the test instead of hanging it.
    const auto answer = in_child([&]() -> std::string {
      const auto result = run(sample.command, json{{"path", sample.path}, {"content", "new"}});
      return result ? "accepted" : result.error();
    });
    EXPECT_EQ(answer, invalid);
  }
  EXPECT_EQ(file_bytes(root() / "notes.txt"), "notes");
  EXPECT_EQ(file_bytes(root() / "dir" / ".x"), "an unrelated hidden file");
  EXPECT_FALSE(fs::exists(root() / "made"));
  // The three entries are hello.txt, notes.txt and dir; anything more came from a refused write.
  EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 3);
  EXPECT_EQ(std::distance(fs::directory_iterator(root() / "dir"), fs::directory_iterator()), 1);
}

TEST_F(file_commands, config_dir_follows_the_user_configuration_folder) {
  const std::string home = (root() / "home").string();
  const scoped_env home_env("HOME", home.c_str());
  // An absent value and an empty one are separate rows, and both fall back to .config under HOME,
  // as a relative path does. In the last row the lone byte E9 is not valid UTF-8, so it comes back
  // as U+FFFD, the bytes EF BF BD, while the rest of the path is kept.
  const struct {
    const char* name;
    std::optional<std::string> xdg;
    std::string expected;
  } cases[] = {
      {"absolute_xdg", "/srv/conf", "/srv/conf/com.korvane.app"},
      {"relative_xdg_ignored", "relative/conf", home + "/.config/com.korvane.app"},
      {"empty_xdg_ignored", "", home + "/.config/com.korvane.app"},
      {"no_xdg", std::nullopt, home + "/.config/com.korvane.app"},
      {"not_unicode", "/srv/caf\xE9/x", "/srv/caf\xEF\xBF\xBD/x/com.korvane.app"},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.name);
    const scoped_env xdg("XDG_CONFIG_HOME", sample.xdg ? sample.xdg->c_str() : nullptr);
    const auto answer = run("get_config_dir");
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->get<std::string>(), sample.expected);
  }
  EXPECT_FALSE(fs::exists(home)) << "the directory is named, not created";
}

TEST_F(file_commands, config_dir_without_home_uses_the_account_database) {
  const scoped_env no_xdg("XDG_CONFIG_HOME", nullptr);
  const scoped_env no_home("HOME", nullptr);
  // The expected folder comes from the account entry of the real user ID. `getpwuid` answers null
  // when the user has no entry, so the pointer is checked before `pw_dir` is read.
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  const auto answer = run("get_config_dir");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->get<std::string>(), (fs::path(account->pw_dir) / ".config" / "com.korvane.app").string());
}

} // namespace
