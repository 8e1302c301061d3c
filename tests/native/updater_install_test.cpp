/*
 * Checks that install_package either swaps a program file for a signed package or fails and leaves
 * the app folder as it was. The fixture builds a fresh temporary folder with new keys, an old
 * program in `app` and the package outside `app`; a test then signs the package, calls
 * install_package and looks at the target and its neighbours. Refusals are driven by bad
 * signatures and by signatures that name another release. Failures of the system itself are
 * provoked in a forked child, whose result comes back over a pipe, so the test process keeps its
 * own rights and limits.
 */
#include <algorithm>
#include <csignal>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "updater/install.hpp"
#include "updater_test_support.hpp"

namespace korvane::updater {
namespace {

namespace fs = std::filesystem;
using test::read_text;

// Both programs are 27 bytes long, so a size check could not tell them apart; the tests compare
// the full text.
const std::string old_program = "#!/bin/sh\necho old korvane\n";
const std::string new_program = "#!/bin/sh\necho new korvane\n";
/// The release every test installs, and the trusted comment that names it.
const release_identity release{"korvane", "0.2.0", "linux-x86_64"};
// Must stay equal to what release_comment builds from `release`, or the good installs below would
// be refused.
const std::string release_signed_as = "korvane 0.2.0 linux-x86_64";

// Shared fixture. Only the target lives in `app`, while keys, package and signature stay one level
// up, so any extra name in `app` is something the installer left behind.
class install : public ::testing::Test {
protected:
  // A failed ASSERT inside make_key_pair returns only from that helper, but googletest still skips
  // the test body once SetUp has recorded a fatal failure.
  void SetUp() override {
    test::make_key_pair(folder_.path(), "release");
    test::make_key_pair(folder_.path(), "other");
    auto parsed = parse_public_key(read_text(folder_ / "release.pub"));
    ASSERT_TRUE(parsed) << parsed.error();
    key_ = *parsed;
    fs::create_directory(folder_ / "app");
    target_ = folder_ / "app" / "korvane";
    // The mode set next, 0751, has execute bits that a newly created file does not get from a
    // plain stream, so a new file that did not take over the old mode shows up.
    test::write_text(target_, old_program);
    ::chmod(target_.c_str(), 0751);
    test::write_text(folder_ / "package", new_program);
  }

  [[nodiscard]] std::vector<std::uint8_t> package() const { return test::read_bytes(folder_ / "package"); }

  /// The package's signature by the release key, naming `comment` as the release.
  [[nodiscard]] std::string signed_as(const std::string& comment, bool legacy = false) const {
    // Signs the package file on disk, not bytes held in memory, and writes the .minisig next to
    // it, outside `app`. A test may therefore alter its own copy of the bytes and still hold the
    // signature of the good package.
    return test::sign(folder_.path(), "release", folder_ / "package", legacy, comment);
  }

  // The order of a directory iterator is unspecified: compare directly when one name is expected,
  // sort first when there are more.
  [[nodiscard]] std::vector<std::string> app_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_ / "app")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // The mask drops the file-type bits and keeps the permission bits along with set-user-ID,
  // set-group-ID and sticky. stat follows links, so a link would report the mode of its target.
  static unsigned mode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  test::temp_folder folder_;
  public_key key_;
  // The file that stands for the installed program.
  fs::path target_;
};

TEST_F(install, a_verified_package_replaces_the_file_by_rename_and_keeps_its_mode) {
  // A reader that opened the old file keeps reading the old bytes: the new file is
  // a different file renamed over the name, never the old one rewritten.
  const int old_reader = ::open(target_.c_str(), O_RDONLY);
  // The descriptor is opened before the install, so it stays bound to the old inode even after the
  // name points to another file.
  ASSERT_GE(old_reader, 0);
  const auto signature = signed_as(release_signed_as);

  const auto installed = install_package(target_, package(), signature, key_, release);

  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_text(target_), new_program);
  EXPECT_EQ(mode_of(target_), 0751U);
  // The one name left shows that the temporary file was renamed away and not copied.
  EXPECT_EQ(app_folder(), std::vector<std::string>{"korvane"});
  std::string old_bytes(old_program.size(), '\0');
  // Reads from offset 0 through the old descriptor. A rewrite in place would return the new text
  // here, with the same length, so the comparison of the bytes below is what decides.
  ASSERT_EQ(::pread(old_reader, old_bytes.data(), old_bytes.size(), 0), static_cast<ssize_t>(old_bytes.size()));
  ::close(old_reader);
  EXPECT_EQ(old_bytes, old_program);
}

TEST_F(install, a_symbolic_link_is_followed_and_the_real_file_replaced) {
  const auto link = folder_ / "korvane-link";
  fs::create_symlink(target_, link);
  // `true` asks for the legacy form, signed over the whole file, so this test also covers a
  // signature that is not prehashed.
  const auto signature = signed_as(release_signed_as, true);

  const auto installed = install_package(link, package(), signature, key_, release);

  ASSERT_TRUE(installed) << installed.error();
  // A rename over the link's own name would have turned the link into a regular file and left the
  // real program old.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_text(target_), new_program);
  EXPECT_EQ(mode_of(target_), 0751U);
}

enum class fault { flipped_byte, other_key, garbage_signature };

// Takes the parameter through WithParamInterface because `install` already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class install_refused : public install, public ::testing::WithParamInterface<fault> {};

TEST_P(install_refused, a_package_that_fails_verification_leaves_the_file_byte_for_byte_unchanged) {
  auto bytes = package();
  std::string signature;
  switch (GetParam()) {
  case fault::flipped_byte:
    signature = signed_as(release_signed_as);
    // Turns the `b` of `/bin` (0x62) into `B` (0x42): one bit differs and the length stays the
    // same.
    bytes[3] ^= 0x20;
    break;
  case fault::other_key:
    // The package and the named release are both right here, so the key is the single reason for
    // the refusal.
    signature = test::sign(folder_.path(), "other", folder_ / "package", false, release_signed_as);
    break;
  case fault::garbage_signature: signature = "not a signature"; break;
  }
  // Taken before the call, so that a rewrite with the same bytes would still be noticed by its
  // newer time.
  const auto before = fs::last_write_time(target_);

  const auto installed = install_package(target_, bytes, signature, key_, release);

  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("rejected"), std::string::npos) << installed.error();
  EXPECT_EQ(read_text(target_), old_program);
  EXPECT_EQ(mode_of(target_), 0751U);
  EXPECT_EQ(fs::last_write_time(target_), before);
  EXPECT_EQ(app_folder(), std::vector<std::string>{"korvane"});
}

// Serves both the printed parameter and the test name, so each answer must be unique and made of
// letters, digits and underscores, as googletest requires of parameter names.
std::string fault_name(fault param) {
  switch (param) {
  case fault::flipped_byte: return "flipped_byte";
  case fault::other_key: return "other_key";
  case fault::garbage_signature: return "garbage_signature";
  }
  // Reached only by a value outside the three enumerators; without it the function could end
  // without returning.
  return "unknown";
}

// googletest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// `fault`.
void PrintTo(fault param, std::ostream* out) {
  *out << fault_name(param);
}

INSTANTIATE_TEST_SUITE_P(faults, install_refused,
                         ::testing::Values(fault::flipped_byte, fault::other_key, fault::garbage_signature),
                         [](const auto& test_case) { return fault_name(test_case.param); });

// One trusted comment that must not pass for `release`.
struct comment_case {
  const char* name;
  std::optional<std::string> comment; ///< none: minisign's own comment (a timestamp and the file name)
};

void PrintTo(const comment_case& param, std::ostream* out) {
  *out << param.name;
}

class install_signed_as_another_release : public install, public ::testing::WithParamInterface<comment_case> {};

TEST_P(install_signed_as_another_release, is_refused_and_leaves_the_file_byte_for_byte_unchanged) {
  // The package and its signature are good; only the release the signature names
  // differs from the one offered, as when a feed offers an old or foreign package.
  const auto signature = test::sign(folder_.path(), "release", folder_ / "package", false, GetParam().comment);
  const auto before = fs::last_write_time(target_);

  const auto installed = install_package(target_, package(), signature, key_, release);

  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("rejected"), std::string::npos) << installed.error();
  // The error must quote the release that was expected, which also shows that the comment was the
  // cause and not a bad signature.
  EXPECT_NE(installed.error().find("not as \"" + release_signed_as + "\""), std::string::npos) << installed.error();
  EXPECT_EQ(read_text(target_), old_program);
  EXPECT_EQ(mode_of(target_), 0751U);
  EXPECT_EQ(fs::last_write_time(target_), before);
  EXPECT_EQ(app_folder(), std::vector<std::string>{"korvane"});
}

// The comment has to match as a whole. A newer version is refused just like an older one, `v0.2.0`
// is not read as `0.2.0`, trailing text defeats a mere prefix match, and a comment without the
// product defeats a search for it inside the expected text.
INSTANTIATE_TEST_SUITE_P(comments, install_signed_as_another_release,
                         ::testing::Values(comment_case{"older_version", "korvane 0.0.1 linux-x86_64"},
                                           comment_case{"newer_version", "korvane 0.3.0 linux-x86_64"},
                                           comment_case{"version_spelled_otherwise", "korvane v0.2.0 linux-x86_64"},
                                           comment_case{"another_platform", "korvane 0.2.0 linux-aarch64"},
                                           comment_case{"another_product", "notepad 0.2.0 linux-x86_64"},
                                           comment_case{"old_release_for_another_platform",
                                                        "korvane 0.0.1 linux-aarch64"},
                                           comment_case{"trailing_text", "korvane 0.2.0 linux-x86_64 beta"},
                                           comment_case{"no_product", "0.2.0 linux-x86_64"},
                                           comment_case{"minisigns_own_comment", std::nullopt}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Signing and checking depend on this exact spelling; pre-release and build parts of a version
// pass through unchanged.
TEST(release_comment, names_product_version_and_platform_separated_by_single_spaces) {
  EXPECT_EQ(release_comment({"korvane", "9.0.0", "linux-x86_64"}), "korvane 9.0.0 linux-x86_64");
  EXPECT_EQ(release_comment({"korvane", "1.0.0-rc.1+b7", "linux-aarch64"}), "korvane 1.0.0-rc.1+b7 linux-aarch64");
}

/// What an install run in a child process answered: its error text, empty on success.
struct child_outcome {
  // True when the child exited normally with status 0, which means that its whole message was
  // written. It says nothing about whether the install succeeded.
  bool ran = false;
  bool installed = false;
  std::string error;
};

/// Runs `install` in a forked child and reads its outcome back through a pipe, so
/// that the child may give up root or lower its limits without touching the test.
template <typename Install> child_outcome in_child(Install install) {
  // The pipe must exist before the fork so that both processes hold its ends.
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    // The default outcome has `ran` false, so a caller that asserts `ran` first stops here.
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::expected<void, std::string> result = install();
    const std::string message = result ? "ok" : "error:" + result.error();
    // A short write becomes exit status 1 and so `ran` false. _exit skips exit handlers and the
    // flushing of stdio buffers copied from the parent, which could otherwise print output twice.
    const auto written = ::write(pipe_ends[1], message.data(), message.size());
    ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string message;
  char buffer[512];
  // Read until end of file, which comes once the child's write end is closed too; this is why the
  // parent closed its own copy first. Reading before waitpid also keeps a long message from
  // blocking the child on a full pipe.
  for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Drops the six characters of `error:`, so `error:no space` comes back as `no space`.
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, message == "ok",
          message.starts_with("error:") ? message.substr(6) : message};
}

/// Gives up root for the unprivileged "nobody" user (uid 65534 where the system
/// names no such user); answers false when that fails.
bool drop_root() {
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
  const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
  // The order matters: groups and group id must change while the process is still root, because
  // after setuid it has no right to change them. The chain stops at the first failure.
  return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() != 0;
}

TEST_F(install, a_folder_that_cannot_be_written_fails_with_the_system_error_and_leaves_no_file) {
  // root writes into any folder, so the install runs in a child that gives root up;
  // the folders on the way stay open to other users so that only the write fails.
  ::chmod(folder_.path().c_str(), 0755);
  ::chmod((folder_ / "app").c_str(), 0555);
  // Signature and package bytes are made ready in the parent, since a child that has become
  // another user could not write the signature file into this folder.
  const auto signature = signed_as(release_signed_as);
  const auto bytes = package();

  const auto outcome = in_child([&]() -> std::expected<void, std::string> {
    // A run that is not root to begin with needs no change of user, as the folder's mode already
    // stops it.
    if (::geteuid() == 0 && !drop_root()) {
      return std::unexpected(std::string("the child could not give up root"));
    }
    return install_package(target_, bytes, signature, key_, release);
  });

  ::chmod((folder_ / "app").c_str(), 0755);
  // The folder was made writable again before the first assertion that can leave the test, so that
  // its contents can still be removed. `ran` comes first because a crashed child also reports
  // `installed` as false.
  ASSERT_TRUE(outcome.ran);
  ASSERT_FALSE(outcome.installed);
  EXPECT_NE(outcome.error.find("cannot create the update file"), std::string::npos) << outcome.error;
  // The number is the errno value; EACCES is 13 on Linux, so the text holds `(os error 13)`.
  EXPECT_NE(outcome.error.find("(os error " + std::to_string(EACCES) + ")"), std::string::npos) << outcome.error;
  EXPECT_EQ(read_text(target_), old_program);
  EXPECT_EQ(mode_of(target_), 0751U);
  EXPECT_EQ(app_folder(), std::vector<std::string>{"korvane"});
}

TEST_F(install, a_write_that_fails_after_the_temporary_file_exists_removes_it_and_leaves_the_file) {
  // A file-size limit below the package's size makes the write into the temporary
  // file fail (EFBIG) after the file was created: the cleanup must remove it.
  const auto signature = signed_as(release_signed_as);
  const auto bytes = package();
  // Guards the premise: a package of 8 bytes or fewer would fit under the limit set below, and the
  // write would not fail.
  ASSERT_GT(bytes.size(), 8U);

  const auto outcome = in_child([&]() -> std::expected<void, std::string> {
    // Exceeding the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
    // write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit drops, and the hard limit keeps the value just read. The limit applies
    // to files and not to pipes, so the error text still reaches the parent.
    limit.rlim_cur = 8;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return std::unexpected(std::string("the child could not lower its file-size limit"));
    }
    return install_package(target_, bytes, signature, key_, release);
  });

  ASSERT_TRUE(outcome.ran);
  ASSERT_FALSE(outcome.installed);
  EXPECT_NE(outcome.error.find("cannot write the update file"), std::string::npos) << outcome.error;
  EXPECT_NE(outcome.error.find("(os error " + std::to_string(EFBIG) + ")"), std::string::npos) << outcome.error;
  EXPECT_EQ(read_text(target_), old_program);
  EXPECT_EQ(mode_of(target_), 0751U);
  EXPECT_EQ(app_folder(), std::vector<std::string>{"korvane"});
}

TEST_F(install, a_target_that_is_not_a_regular_file_is_refused_before_anything_is_written) {
  const auto folder_target = folder_ / "app" / "korvane-folder";
  fs::create_directory(folder_target);
  // The signature is good, so the refusal can only come from the kind of target.
  const auto signature = signed_as(release_signed_as);

  const auto installed = install_package(folder_target, package(), signature, key_, release);

  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("not a regular file"), std::string::npos) << installed.error();
  EXPECT_TRUE(fs::is_directory(folder_target));
  EXPECT_TRUE(fs::is_empty(folder_target));
  // Two names are expected here, so they are sorted before the comparison.
  auto names = app_folder();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"korvane", "korvane-folder"}));
}

TEST_F(install, a_missing_target_fails_with_the_system_error_and_leaves_no_file) {
  const auto signature = signed_as(release_signed_as);

  const auto installed = install_package(folder_ / "app" / "missing", package(), signature, key_, release);

  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("(os error " + std::to_string(ENOENT) + ")"), std::string::npos)
      << installed.error();
  // Neither the missing target nor a temporary file was created.
  EXPECT_EQ(app_folder(), std::vector<std::string>{"korvane"});
}

} // namespace
} // namespace korvane::updater
