// Reading a document has a bound and never blocks: only regular files are read,
// and a file larger than the editor can hold is refused before it is read.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include "commands_test_support.hpp"
#include "files/file_system.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::bind_socket;
using korvane::testing_support::command_test;
using korvane::testing_support::in_child;
using korvane::testing_support::put_file;
using nlohmann::json;

constexpr std::uint64_t mebibyte = 1024 * 1024;

class read_limits : public command_test {
protected:
  korvane::shell::command_result read(const fs::path& path) { return run("read_file", json{{"path", path.string()}}); }

  /// The answer of `read_file` on `path` in a child whose memory is capped, so that
  /// a read without a bound fails the test instead of exhausting the machine, and a
  /// read that blocks is killed at the deadline.
  std::optional<std::string> read_in_child(const fs::path& path) {
    return in_child([&]() -> std::string {
      const rlimit memory{std::uint64_t{2048} * mebibyte, std::uint64_t{2048} * mebibyte};
      ::setrlimit(RLIMIT_AS, &memory);
      const auto answer = read(path);
      return answer ? "read " + std::to_string(answer->get_ref<const std::string&>().size()) + " bytes"
                    : answer.error();
    });
  }

  // A file of `size` bytes that takes no room on the disk.
  static void make_sparse(const fs::path& path, std::uint64_t size) {
    put_file(path, "");
    fs::resize_file(path, size);
  }
};

TEST_F(read_limits, what_is_not_a_regular_file_is_refused_without_blocking) {
  ASSERT_EQ(::mkfifo((root() / "pipe").c_str(), 0600), 0);
  const int listener = bind_socket(root() / "socket");
  ASSERT_GE(listener, 0);
  fs::create_symlink("/dev/zero", root() / "zero-link.txt");
  fs::create_symlink(root() / "pipe", root() / "pipe-link.txt");

  for (const fs::path& path : {fs::path("/dev/zero"), fs::path("/dev/urandom"), fs::path("/dev/null"), root() / "pipe",
                               root() / "socket", root() / "zero-link.txt", root() / "pipe-link.txt"}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(read_in_child(path), "Not a regular file");
  }
  ::close(listener);
}

TEST_F(read_limits, a_document_larger_than_the_editor_holds_is_refused_before_reading) {
  for (const std::uint64_t size : {256 * mebibyte + 1, 1024 * mebibyte, 2048 * mebibyte}) {
    SCOPED_TRACE(size);
    make_sparse(root() / "huge.txt", size);
    EXPECT_EQ(read_in_child(root() / "huge.txt"), "File too large to open (more than 256 MiB)");
  }
}

TEST_F(read_limits, a_file_that_reports_no_size_is_still_read_whole) {
  // The kernel reports a size of 0 for this file, yet it holds text.
  const auto answer = read("/proc/self/status");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_NE(answer->get<std::string>().find("\nPid:\t"), std::string::npos);
}

TEST_F(read_limits, a_read_stops_at_its_bound_even_when_the_file_grows) {
  using korvane::files::read_whole_file;
  put_file(root() / "sixteen.txt", "0123456789abcdef");
  EXPECT_EQ(read_whole_file(root() / "sixteen.txt", 16), "0123456789abcdef");
  EXPECT_EQ(read_whole_file(root() / "sixteen.txt", 15),
            std::unexpected(std::string("File too large to open (more than 15 bytes)")));
  // A file that reports no size has grown past the bound by the time it is read.
  EXPECT_EQ(read_whole_file("/proc/self/status", 64),
            std::unexpected(std::string("File too large to open (more than 64 bytes)")));
}

TEST_F(read_limits, a_document_that_memory_cannot_hold_answers_the_system_text) {
  make_sparse(root() / "big.txt", 200 * mebibyte);
  const auto answer = in_child([&]() -> std::string {
    // Room for what the process already maps and a little more, not for the document.
    const std::string status = korvane::testing_support::file_bytes("/proc/self/status").value_or("");
    const auto at = status.find("VmSize:");
    const std::uint64_t mapped = at == std::string::npos ? 0 : std::stoull(status.substr(at + 7)) * 1024;
    const rlimit memory{mapped + 64 * mebibyte, mapped + 64 * mebibyte};
    ::setrlimit(RLIMIT_AS, &memory);
    const auto result = read(root() / "big.txt");
    return result ? "read" : result.error();
  });
  EXPECT_EQ(answer, "Cannot allocate memory (os error 12)");
}

} // namespace
