#pragma once
// A temporary folder that serves as the user's configuration root for one test,
// and helpers that call commands through the application's handler.

#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "commands/command_table.hpp"
#include "json_command_args.hpp"
#include "shell/command.hpp"

namespace korvane::testing_support {

inline constexpr const char* app_identifier = "com.korvane.app";

/// Sets an environment variable for the life of the object, then restores it.
class scoped_env {
public:
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name); old != nullptr) {
      old_ = old;
    }
    set(value);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;
  ~scoped_env() { set(old_ ? old_->c_str() : nullptr); }

private:
  void set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

  const char* name_;
  std::optional<std::string> old_;
};

/// The whole content of a file, or nothing when it cannot be opened.
inline std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// Binds a Unix socket at `path`, so that a socket file lies there. Answers its
/// descriptor, to be closed when done, or -1.
inline int bind_socket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& name = path.native();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0 || name.size() >= sizeof address.sun_path) {
    return -1;
  }
  name.copy(address.sun_path, name.size());
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

/// The account that tests run as when they must not be root: nobody.
struct unprivileged_account {
  uid_t uid = 65534;
  gid_t gid = 65534;
};

inline unprivileged_account nobody() {
  unprivileged_account account;
  if (const passwd* entry = ::getpwnam("nobody"); entry != nullptr) {
    account.uid = entry->pw_uid;
    account.gid = entry->pw_gid;
  }
  return account;
}

/// How `in_child` runs its body.
struct child_options {
  /// A child of root gives root up (becomes nobody) before the body runs.
  bool drop_root = false;
  /// How long the child may take before it counts as hung and is killed.
  std::chrono::seconds deadline{60};
};

/// Runs `body` in a forked child and answers the text it returned (empty for
/// success, else what went wrong), or nothing when the child gave no answer before
/// the deadline (it is then killed) or ended without one. A call that blocks for
/// ever thus fails the test instead of hanging the suite.
inline std::optional<std::string> in_child(const std::function<std::string()>& body, child_options options = {}) {
  int channel[2];
  if (::pipe(channel) != 0) {
    return std::nullopt;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // Its own process group, so that ending it ends whatever it started too.
    ::setpgid(0, 0);
    ::close(channel[0]);
    std::string answer;
    if (options.drop_root && ::geteuid() == 0) {
      const unprivileged_account account = nobody();
      if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0) {
        answer = "the child could not give up root";
      }
    }
    try {
      if (answer.empty()) {
        answer = body();
      }
    } catch (const std::exception& error) {
      answer = std::string("the child threw: ") + error.what();
    } catch (...) {
      answer = "the child threw";
    }
    answer.insert(0, "=");
    for (std::string_view left = answer; !left.empty();) {
      const ssize_t written = ::write(channel[1], left.data(), left.size());
      if (written <= 0) {
        break;
      }
      left.remove_prefix(static_cast<std::size_t>(written));
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  if (child > 0) {
    ::setpgid(child, child);
  }
  if (child < 0) {
    ::close(channel[0]);
    return std::nullopt;
  }
  std::string received;
  const auto end = std::chrono::steady_clock::now() + options.deadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd ready{channel[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      ::kill(-child, SIGKILL);
      received.clear();
      break;
    }
    char buffer[4096];
    const ssize_t count = ::read(channel[0], buffer, sizeof buffer);
    if (count <= 0) {
      break;
    }
    received.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  if (received.empty()) {
    return std::nullopt;
  }
  return received.substr(1);
}

/// Runs `body` as a user whom permission checks apply to: in this process when it
/// is not root, else in a child that gives root up. Answers what `body` returned.
inline std::string as_unprivileged_user(const std::function<std::string()>& body) {
  if (::geteuid() != 0) {
    return body();
  }
  return in_child(body, {.drop_root = true}).value_or("the unprivileged child gave no answer");
}

/// A test with its own temporary folder, `XDG_CONFIG_HOME` and `XDG_CACHE_HOME`
/// pointing into it, and the C locale so that system texts are English.
class command_test : public ::testing::Test {
protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    config_root_ = root_ / "config";
    cache_root_ = root_ / "cache";
    xdg_.emplace("XDG_CONFIG_HOME", config_root_.c_str());
    xdg_cache_.emplace("XDG_CACHE_HOME", cache_root_.c_str());
  }

  void TearDown() override {
    xdg_.reset();
    xdg_cache_.reset();
    std::error_code ignored;
    // A test may have left folders that even their owner cannot change.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
      if (entry.is_directory(ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(root_, ignored);
  }

  /// Calls `name` through the handler; nothing when the handler does not know it.
  std::optional<shell::command_result> call(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    const json_command_args decoded{std::string(name), std::move(args)};
    return handler_(name, decoded);
  }

  /// Calls a command that the handler must know.
  shell::command_result run(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    auto answer = call(name, std::move(args));
    if (!answer) {
      ADD_FAILURE() << name << " was not handled";
      return std::unexpected(std::string("not handled"));
    }
    return std::move(*answer);
  }

  /// The text an `open_document` answer holds for the page, read piece by piece as the
  /// page reads it and joined.
  std::string opened_text(const nlohmann::json& opened) {
    std::string text;
    for (std::int64_t index = 0; index < opened.at("pieces").get<std::int64_t>(); ++index) {
      const auto piece = run("read_opened_piece", {{"document", opened.at("document")}, {"index", index}});
      EXPECT_TRUE(piece.has_value()) << piece.error();
      text += piece.value_or("").get<std::string>();
    }
    return text;
  }

  /// Gives the host `text` as the editor's whole text at a new version, then saves that
  /// version to `path`; `arguments` holds `save_document`'s others (encoding, line end, …).
  shell::command_result save_text(const std::filesystem::path& path, const std::string& text,
                                  nlohmann::json arguments = {{"encoding", "UTF-8"}, {"lineEnding", "LF"}}) {
    ++text_version_;
    const auto replaced = run("replace_document", nlohmann::json{{"version", text_version_},
                                                                 {"text", text},
                                                                 {"path", nullptr},
                                                                 {"encoding", "UTF-8"},
                                                                 {"lineEnding", "LF"},
                                                                 {"dirty", true}});
    EXPECT_EQ(replaced, shell::command_result(nullptr));
    arguments["path"] = path.string();
    arguments["version"] = text_version_;
    return run("save_document", std::move(arguments));
  }

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path config_dir() const { return config_root_ / app_identifier; }
  [[nodiscard]] std::filesystem::path settings_file() const { return config_dir() / "settings.json"; }
  [[nodiscard]] std::filesystem::path themes_dir() const { return config_dir() / "themes"; }
  /// Where a save keeps the old content when it cannot keep it beside the file.
  [[nodiscard]] std::filesystem::path cache_dir() const { return cache_root_ / app_identifier; }

private:
  std::filesystem::path root_;
  std::filesystem::path config_root_;
  std::filesystem::path cache_root_;
  std::optional<scoped_env> xdg_;
  std::optional<scoped_env> xdg_cache_;
  std::int64_t text_version_ = 0;
  shell::command_handler handler_ = commands::command_handler(app_identifier);
};

} // namespace korvane::testing_support
