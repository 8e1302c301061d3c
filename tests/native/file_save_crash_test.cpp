// A save cut off at any moment (the process killed) leaves the document with its
// old or its new content in full, and the next save clears what the cut one left.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::put_file;
using nlohmann::json;

constexpr std::size_t mebibyte = 1024 * 1024;

class save_crash : public command_test {
protected:
  // Starts a child that saves `content` to `path` and is never told to stop.
  pid_t start_save(const fs::path& path, const std::string& content) {
    const pid_t child = ::fork();
    if (child == 0) {
      const auto answer = run("write_file", json{{"path", path.string()}, {"content", content}});
      ::_exit(answer ? 0 : 1);
    }
    return child;
  }

  // Waits until the child's temporary file appears beside the document (an inotify
  // event), then until it holds at least `bytes`, and answers its name; nothing
  // when the child ends first.
  std::optional<std::string> temporary_of(pid_t child, int watch, std::size_t bytes) {
    const std::string prefix = ".doc.txt.korvane-" + std::to_string(child) + "-";
    // Becomes readable when the child ends.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    std::optional<std::string> name;
    alignas(inotify_event) char buffer[4096];
    while (!name) {
      pollfd events[2] = {{watch, POLLIN, 0}, {ended, POLLIN, 0}};
      if (::poll(events, ended >= 0 ? 2 : 1, -1) <= 0 || (events[0].revents & POLLIN) == 0) {
        break;
      }
      const ssize_t length = ::read(watch, buffer, sizeof buffer);
      if (length <= 0) {
        return std::nullopt;
      }
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::string_view(event->name).starts_with(prefix)) {
          name = event->name;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (ended >= 0) {
      ::close(ended);
    }
    if (!name) {
      return std::nullopt;
    }
    for (;;) {
      struct stat info {};
      if (::stat((root() / *name).c_str(), &info) != 0) {
        return std::nullopt;
      }
      if (static_cast<std::size_t>(info.st_size) >= bytes) {
        return name;
      }
      // Ended, but left for the caller to reap.
      siginfo_t ended_info{};
      if (::waitid(P_PID, static_cast<id_t>(child), &ended_info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          ended_info.si_pid == child) {
        return std::nullopt;
      }
    }
  }
};

TEST_F(save_crash, a_save_killed_midway_leaves_the_old_or_the_new_content_whole) {
  const fs::path path = root() / "doc.txt";
  const std::string old_content(16 * mebibyte, 'o');
  const std::string new_content(128 * mebibyte, 'n');
  put_file(path, old_content);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, root().c_str(), IN_CREATE), 0);

  int cut_short = 0;
  constexpr int rounds = 5;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = start_save(path, new_content);
    ASSERT_GT(child, 0);
    // Each round cuts the save later: as the temporary appears, then a fifth further each time.
    const auto temporary = temporary_of(child, watch, new_content.size() * static_cast<std::size_t>(round) / rounds);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (temporary && fs::exists(root() / *temporary)) {
      ++cut_short;
    }
    const auto content = file_bytes(path).value_or("");
    EXPECT_TRUE(content == old_content || content == new_content)
        << "the document holds " << content.size() << " bytes";
  }
  ::close(watch);
  EXPECT_GT(cut_short, 0) << "no round stopped a save before it ended";

  ASSERT_TRUE(run("write_file", json{{"path", path.string()}, {"content", "final"}}).has_value());
  EXPECT_EQ(file_bytes(path), "final");
  EXPECT_EQ(std::distance(fs::directory_iterator(root()), fs::directory_iterator()), 1)
      << "the temporaries of the killed saves are gone";
}

} // namespace
