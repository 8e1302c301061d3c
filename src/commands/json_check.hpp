#pragma once
// Checks that a text is well-formed JSON without building the value.

#include <optional>
#include <string>
#include <string_view>

namespace korvane::commands {

/// Nothing when `text` holds exactly one well-formed JSON value; otherwise the
/// reader's description of the first error, naming its line and column.
[[nodiscard]] std::optional<std::string> json_syntax_error(std::string_view text);

} // namespace korvane::commands
