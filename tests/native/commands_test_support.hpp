#pragma once
// A temporary folder that serves as the user's configuration root for one test,
// and helpers that call commands through the application's handler.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "commands/command_table.hpp"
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

/// A test with its own temporary folder, `XDG_CONFIG_HOME` pointing into it.
class command_test : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    config_root_ = root_ / "config";
    xdg_.emplace("XDG_CONFIG_HOME", config_root_.c_str());
  }

  void TearDown() override {
    xdg_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  /// Calls `name` through the handler; nothing when the handler does not know it.
  std::optional<shell::command_result> call(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    const shell::json_command_args decoded{std::string(name), std::move(args)};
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

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::filesystem::path config_dir() const { return config_root_ / app_identifier; }
  [[nodiscard]] std::filesystem::path settings_file() const { return config_dir() / "settings.json"; }
  [[nodiscard]] std::filesystem::path themes_dir() const { return config_dir() / "themes"; }

private:
  std::filesystem::path root_;
  std::filesystem::path config_root_;
  std::optional<scoped_env> xdg_;
  shell::command_handler handler_ = commands::command_handler(app_identifier);
};

} // namespace korvane::testing_support
