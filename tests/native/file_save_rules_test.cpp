// Saving keeps what the user's file is: its owner and group, its links, its
// attributes and access lists, its kind. A rename does that only sometimes; the
// other saves write in place with the old content kept until the new one is durable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::as_unprivileged_user;
using korvane::testing_support::bind_socket;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::in_child;
using korvane::testing_support::nobody;
using korvane::testing_support::put_file;
using nlohmann::json;

// stat follows symbolic links, so this describes the file a link points at. A failed call marks
// the test as failed but does not stop it, and the caller then compares against a zeroed struct.
struct stat info_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

// Sorted because a directory iterator promises no order, while the tests compare whole lists. The
// error code is swallowed, so a folder that is missing or unreadable gives an empty list, the same
// as an empty folder. A test that expects no names must therefore check separately that the folder
// exists.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the value into a fixed 4096-byte buffer and then cuts the string to the size the kernel
// reports, so embedded zero bytes survive. An absent attribute, a longer value and any other error
// all come back as nullopt.
std::optional<std::string> attribute(const fs::path& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) {
    return std::nullopt;
  }
  value.resize(static_cast<std::size_t>(size));
  return value;
}

// An access list in the kernel's form: the owner may read and write, nobody may read,
// the owning group may read, others nothing.
std::string access_list_for_nobody() {
  // One entry takes eight bytes: the tag at offset 0, the permission bits at 2 and the id at 4.
  // memcpy places each field without asking for alignment inside the string.
  const auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &tag, 2);
    std::memcpy(bytes.data() + 2, &permissions, 2);
    std::memcpy(bytes.data() + 4, &id, 4);
    return bytes;
  };
  constexpr std::uint32_t version = 2;
  constexpr std::uint32_t no_id = 0xFFFFFFFF;
  std::string list(4, '\0');
  std::memcpy(list.data(), &version, 4);
  // The order of the entries is part of the format, with the named user between the owner and the
  // owning group. Five entries of 8 bytes after the 4-byte version make a value of 44 bytes. Only
  // the second entry names a user; the others carry no_id.
  return list + entry(0x01, 6, no_id) + entry(0x02, 4, nobody().uid) + entry(0x04, 4, no_id) + entry(0x10, 4, no_id) +
         entry(0x20, 0, no_id);
}

// Marks a folder append-only (as `chattr +a` does) for the life of the object: names
// can be added to it, but none removed or replaced, not even by root.
class append_only_folder {
public:
  // A failed open leaves fd_ at -1 and is not reported here; mark() then returns false.
  explicit append_only_folder(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {}
  // The object owns the descriptor and the duty to put the flags back, so a copy would close and
  // restore a second time.
  append_only_folder(const append_only_folder&) = delete;
  append_only_folder& operator=(const append_only_folder&) = delete;
  ~append_only_folder() {
    // The flags go back before the descriptor is closed, because the ioctl works through it.
    // Without this the files in the folder could not be unlinked, and the temporary tree could not
    // be cleaned up. A folder that was not marked is left alone.
    if (marked_) {
      change(flags_);
    }
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  /// False, with errno set, when the file system or the user cannot mark it.
  bool mark() {
    // The order of the three tests matters: GETFLAGS must have filled flags_ before the new bit is
    // added to it. The sum goes to change() as a temporary, so flags_ keeps the original value for
    // the destructor.
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0 || !change(flags_ | FS_APPEND_FL)) {
      return false;
    }
    marked_ = true;
    return true;
  }

private:
  // The parameter is a copy because the ioctl wants an address, and flags_ must not be altered by
  // it.
  bool change(int flags) { return ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0; }

  int fd_;
  int flags_ = 0;
  bool marked_ = false;
};

constexpr const char* needs_root =
    "giving a file another owner needs root; this case runs in the root run of make native-test";

class save_rules : public command_test {
protected:
  void SetUp() override {
    command_test::SetUp();
    // The unprivileged child of a root run must reach the folder and its cache.
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // Only the parent of the cache folder is made here. The folder itself is left for a save to
    // create, which the test of the locked folder relies on when it checks that cache_dir() exists
    // afterwards.
    fs::create_directories(cache_dir().parent_path());
    // In a root run this parent belongs to root, and the unprivileged user could not create the
    // cache folder in it. Any other run already owns what it has just made, and could not give it
    // away.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(cache_dir().parent_path().c_str(), nobody().uid, nobody().gid), 0);
    }
  }

  /// Saves through the command; empty on success, else the error text.
  std::string save(const fs::path& path, const std::string& content) {
    // Flattening the answer to one string lets it travel out of the helpers that run a save as
    // another user, and lets a single comparison show the error text when a save fails.
    const auto answer = run("write_file", json{{"path", path.string()}, {"content", content}});
    return answer ? std::string() : answer.error();
  }
};

// A rename would put a new inode under first.txt and leave second.txt with the old text. The
// unchanged inode and the link count of 2 show that the shared file itself was rewritten, and the
// folder listing shows that nothing was left beside it.
TEST_F(save_rules, a_hard_linked_file_keeps_its_links_and_every_name_sees_the_new_text) {
  const fs::path first = root() / "first.txt";
  put_file(first, "old text");
  fs::create_hard_link(first, root() / "second.txt");
  const ino_t inode = info_of(first).st_ino;
  ASSERT_EQ(save(first, "new text"), "");
  EXPECT_EQ(file_bytes(first), "new text");
  EXPECT_EQ(file_bytes(root() / "second.txt"), "new text");
  EXPECT_EQ(info_of(first).st_ino, inode);
  EXPECT_EQ(info_of(first).st_nlink, 2u);
  EXPECT_EQ(names_in(root()), (std::vector<std::string>{"cache", "first.txt", "second.txt"}));
}

TEST_F(save_rules, extended_attributes_and_access_lists_are_kept) {
  const fs::path path = root() / "doc.txt";
  put_file(path, "old");
  const std::string access_list = access_list_for_nobody();
  // The length 4 leaves out the terminating zero, so the value read back equals "kept" exactly. If
  // either call fails the test is skipped, and errno still belongs to the call that failed.
  if (::setxattr(path.c_str(), "user.korvane.note", "kept", 4, 0) != 0 ||
      ::setxattr(path.c_str(), "system.posix_acl_access", access_list.data(), access_list.size(), 0) != 0) {
    GTEST_SKIP() << "the temporary folder's file system keeps no user attributes or access lists: "
                 << std::strerror(errno);
  }
  // The list and the mode are read back only now, because setting an access list also rewrites the
  // permission bits of the file. Values taken earlier would differ from those after a correct
  // save.
  const auto kept_list = attribute(path, "system.posix_acl_access");
  const unsigned mode = info_of(path).st_mode & 07777;
  ASSERT_EQ(save(path, "new"), "");
  EXPECT_EQ(file_bytes(path), "new");
  EXPECT_EQ(attribute(path, "user.korvane.note"), "kept");
  EXPECT_EQ(attribute(path, "system.posix_acl_access"), kept_list);
  EXPECT_EQ(info_of(path).st_mode & 07777, mode);
  EXPECT_EQ(names_in(root()), (std::vector<std::string>{"cache", "doc.txt"}));
}

TEST_F(save_rules, an_attribute_the_user_may_not_copy_is_kept_by_writing_in_place) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << needs_root;
  }
  const fs::path path = root() / "doc.txt";
  put_file(path, "old");
  // The file is handed to the user who will save it, so neither its permissions nor its ownership
  // stand in the way. With the folder opened to all below, the attribute is the one thing that
  // user cannot carry over to a new file.
  ASSERT_EQ(::chown(path.c_str(), nobody().uid, nobody().gid), 0);
  fs::permissions(root(), fs::perms::all);
  // Setting an attribute in the security namespace takes privilege, so a copy made by the
  // unprivileged user could not have it. The text is 19 bytes without its terminator.
  if (::setxattr(path.c_str(), "security.korvane", "only root sets this", 19, 0) != 0) {
    GTEST_SKIP() << "the temporary folder's file system keeps no security attributes: " << std::strerror(errno);
  }
  // Only the save runs without privilege; the file, the attribute and the folder are inspected
  // afterwards with the rights of the test itself.
  EXPECT_EQ(as_unprivileged_user([&] { return save(path, "new"); }), "");
  EXPECT_EQ(file_bytes(path), "new");
  EXPECT_EQ(attribute(path, "security.korvane"), "only root sets this");
  EXPECT_EQ(names_in(root()), (std::vector<std::string>{"cache", "doc.txt"}));
}

TEST_F(save_rules, a_writable_file_in_a_folder_the_user_cannot_write_is_saved_in_place) {
  const fs::path folder = root() / "locked";
  const fs::path path = folder / "doc.txt";
  put_file(path, "old text");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  // The folder is locked after the file is in it, since nothing can be created there once the
  // write bits are gone. The result is read and search for everyone (0555), while the file itself
  // stays writable by all (0666).
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // An unchanged inode is the proof of a save in place, as a replacement made elsewhere and moved
  // here would bring its own.
  const ino_t inode = info_of(path).st_ino;
  EXPECT_EQ(as_unprivileged_user([&] { return save(path, "new text"); }), "");
  EXPECT_EQ(file_bytes(path), "new text");
  EXPECT_EQ(info_of(path).st_ino, inode);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"doc.txt"});
  // The old content was kept in the per-user cache while the file was rewritten.
  EXPECT_TRUE(fs::is_directory(cache_dir()));
  // The kept copy must be gone once the save has succeeded. names_in gives an empty list for a
  // missing folder too, so this line means something only together with the check above it.
  EXPECT_EQ(names_in(cache_dir()), std::vector<std::string>{});
}

TEST_F(save_rules, without_a_place_to_keep_the_old_content_the_file_is_left_as_it_was) {
  const fs::path folder = root() / "locked";
  const fs::path path = folder / "doc.txt";
  put_file(path, "old text");
  fs::permissions(path, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
  const auto read_only_folder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(folder, read_only_folder);
  // With the write bits gone from both folders, no file can be created beside the document, and
  // the cache folder cannot be made either. The save must then refuse, although the document
  // itself is writable, instead of overwriting the only copy of the old text.
  fs::permissions(cache_dir().parent_path(), read_only_folder);
  EXPECT_EQ(as_unprivileged_user([&] { return save(path, "new text"); }), "Permission denied (os error 13)");
  EXPECT_EQ(file_bytes(path), "old text");
}

TEST_F(save_rules, a_save_in_place_cut_short_by_the_file_size_limit_keeps_the_old_content) {
  const fs::path folder = root() / "locked";
  const fs::path path = folder / "doc.txt";
  put_file(path, "the old content");
  fs::permissions(path, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // The old text is 15 bytes and fits under the limit of 1024, so it can still be kept aside. The
  // new text of 65536 bytes does not fit, so the failure comes while the file is being rewritten
  // and the old text has to be put back.
  const std::string answer = as_unprivileged_user([&] {
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    // By default this signal ends the process. Ignored, it lets the write that passes the limit
    // fail with an error the save can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privilege.
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error = save(path, std::string(64 * 1024, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // Limit and signal handling belong to the whole process, so both are restored before the
    // answer is returned.
    std::signal(SIGXFSZ, old_handler);
    return error;
  });
  EXPECT_EQ(answer, "File too large (os error 27)");
  EXPECT_EQ(file_bytes(path), "the old content");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"doc.txt"});
  EXPECT_EQ(names_in(cache_dir()), std::vector<std::string>{});
}

TEST_F(save_rules, another_users_world_writable_file_in_a_sticky_folder_is_saved_and_keeps_its_owner) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << needs_root;
  }
  const fs::path folder = root() / "shared";
  const fs::path path = folder / "doc.txt";
  put_file(path, "old text");
  fs::permissions(path, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
  // In a sticky folder anyone may create a file, but only root and the owners of the file or the
  // folder may rename over it. The unprivileged user is none of these, so the document can only be
  // written where it is, and it stays with root (user and group 0).
  fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
  EXPECT_EQ(as_unprivileged_user([&] { return save(path, "new text"); }), "");
  EXPECT_EQ(file_bytes(path), "new text");
  EXPECT_EQ(info_of(path).st_uid, 0u);
  EXPECT_EQ(info_of(path).st_gid, 0u);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"doc.txt"});
}

TEST_F(save_rules, a_file_whose_folder_refuses_the_rename_is_saved_in_place) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "marking a folder append-only needs root; this case runs in the root run of make native-test";
  }
  // The temporary file can be made beside the file, but the rename over the file
  // is refused with EPERM.
  const fs::path folder = root() / "append-only";
  const fs::path path = folder / "doc.txt";
  put_file(path, "old text");
  const ino_t inode = info_of(path).st_ino;
  // Declared in the test body, so its destructor lifts the mark before the fixture is torn down.
  append_only_folder marked(folder);
  if (!marked.mark()) {
    GTEST_SKIP() << "the temporary folder's file system has no append-only folders: " << std::strerror(errno);
  }
  EXPECT_EQ(save(path, "new text"), "");
  EXPECT_EQ(file_bytes(path), "new text");
  // The names in the folder are not compared here: whatever is created in it cannot be unlinked
  // until the mark is lifted.
  EXPECT_EQ(info_of(path).st_ino, inode);
}

TEST_F(save_rules, a_save_keeps_the_owner_and_group_of_someone_elses_file) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << needs_root;
  }
  const fs::path folder = root() / "open";
  fs::create_directories(folder);
  // Everyone may create and rename in this folder, and it has no sticky bit. Ownership is then the
  // only reason a plain replacement would be wrong.
  fs::permissions(folder, fs::perms::all);
  const auto writable_by_all =
      fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec;

  // Root's file saved by another user: the owner cannot be given to a new file.
  put_file(folder / "roots.txt", "old");
  fs::permissions(folder / "roots.txt", writable_by_all);
  EXPECT_EQ(as_unprivileged_user([&] { return save(folder / "roots.txt", "new"); }), "");
  EXPECT_EQ(file_bytes(folder / "roots.txt"), "new");
  EXPECT_EQ(info_of(folder / "roots.txt").st_uid, 0u);
  EXPECT_EQ(info_of(folder / "roots.txt").st_gid, 0u);

  // Another user's file saved by root: root can give the new file that owner.
  put_file(folder / "theirs.txt", "old");
  ASSERT_EQ(::chown((folder / "theirs.txt").c_str(), nobody().uid, nobody().gid), 0);
  ASSERT_EQ(save(folder / "theirs.txt", "new"), "");
  EXPECT_EQ(file_bytes(folder / "theirs.txt"), "new");
  EXPECT_EQ(info_of(folder / "theirs.txt").st_uid, nobody().uid);
  EXPECT_EQ(info_of(folder / "theirs.txt").st_gid, nobody().gid);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"roots.txt", "theirs.txt"}));
}

TEST_F(save_rules, a_pipe_socket_or_device_at_the_path_is_refused_before_anything_is_created) {
  const fs::path folder = root() / "special";
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0666), 0);
  // The descriptor stays open until the end of the test, so the socket is a bound one during each
  // attempt.
  const int listener = bind_socket(folder / "socket");
  ASSERT_GE(listener, 0);
  fs::create_symlink("/dev/null", folder / "null-link");
  fs::permissions(folder, fs::perms::all);
  // Taken after the setup is complete, so any name found later was left by a save. The folder is
  // open to all, which means a temporary file could have been created there.
  const std::vector<std::string> before = names_in(folder);

  // The last name is a link to a device, so the refusal has to look at what the path leads to and
  // not at the link.
  for (const char* name : {"pipe", "socket", "null-link"}) {
    SCOPED_TRACE(name);
    // Unprivileged and in a child: a save that blocks fails the test, and one that
    // would replace the device cannot.
    const auto answer = in_child([&] { return as_unprivileged_user([&] { return save(folder / name, "new"); }); });
    EXPECT_EQ(answer, "Not a regular file");
  }
  EXPECT_EQ(names_in(folder), before);
  EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
  EXPECT_TRUE(fs::is_socket(folder / "socket"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  ::close(listener);
}

TEST_F(save_rules, stale_temporaries_of_ended_processes_are_removed_by_the_next_save) {
  // A process id that no longer runs: a child that has ended and been reaped.
  const pid_t ended = ::fork();
  if (ended == 0) {
    ::_exit(0);
  }
  ASSERT_GT(ended, 0);
  // Until it is reaped, an ended child still holds its process id and would look alive to a check
  // by id.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string gone = std::to_string(ended);
  const std::string running = std::to_string(::getpid());
  // Each name breaks one condition for removal: the process has ended, the document is the one
  // being saved, the name starts with a dot, and it ends in a positive process id, a number and
  // ".tmp".
  const std::vector<std::string> kept = {
      ".doc.txt.korvane-" + running + "-1.tmp", // a save of this process
      ".doc.txt.korvane-1-1.tmp",               // the first process never ends
      ".other.txt.korvane-" + gone + "-1.tmp",  // another file's
      ".doc.txt.korvane-" + gone + "-1.bak",    // not a temporary
      ".doc.txt.korvane-0-1.tmp",               // no process has id 0
      ".doc.txt.korvane--1-1.tmp",
      ".doc.txt.korvane-" + gone + "-x.tmp",
      ".doc.txt.korvane-" + gone + ".tmp",
      "doc.txt.korvane-" + gone + "-1.tmp",
  };
  // The number after the process id may have more than one digit, hence 1 and 27.
  const std::vector<std::string> stale = {".doc.txt.korvane-" + gone + "-1.tmp",
                                          ".doc.txt.korvane-" + gone + "-27.tmp"};
  put_file(root() / "doc.txt", "old");
  for (const auto& names : {kept, stale}) {
    for (const std::string& name : names) {
      put_file(root() / name, "left by a save");
    }
  }
  // A save of doc.txt does the cleaning as a side effect; the leftover of other.txt has to survive
  // it.
  ASSERT_EQ(save(root() / "doc.txt", "new"), "");
  EXPECT_EQ(file_bytes(root() / "doc.txt"), "new");
  for (const std::string& name : stale) {
    EXPECT_FALSE(fs::exists(root() / name)) << name;
  }
  for (const std::string& name : kept) {
    EXPECT_TRUE(fs::exists(root() / name)) << name;
  }
}

} // namespace
