#pragma once
// Arguments of a call given as JSON, for calling the command handler without a web
// view: the tests and the Windows smoke program use it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/command.hpp"

namespace korvane::testing_support {

/// Arguments held as a parsed JSON object, read with the shell's argument texts.
class json_command_args final : public shell::command_args {
public:
  json_command_args(std::string command, nlohmann::json args);

  [[nodiscard]] std::string_view command() const override { return command_; }
  [[nodiscard]] std::expected<std::string, std::string> string(std::string_view key) const override;
  [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view key) const override;
  [[nodiscard]] std::expected<std::int64_t, std::string> integer(std::string_view key) const override;
  [[nodiscard]] std::expected<nlohmann::json, std::string> object(std::string_view key) const override;
  [[nodiscard]] std::expected<nlohmann::json, std::string> array(std::string_view key) const override;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string>
  optional_string(std::string_view key) const override;

private:
  [[nodiscard]] std::expected<const nlohmann::json*, std::string> find(std::string_view key) const;

  std::string command_;
  nlohmann::json args_;
};

} // namespace korvane::testing_support
