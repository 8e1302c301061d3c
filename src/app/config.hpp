#pragma once
// The application's fixed configuration, built into the executable.

#include <expected>
#include <string>

#include "shell/context.hpp"

namespace korvane::app {

inline constexpr const char* product_name = "korvane";
inline constexpr const char* identifier = "com.korvane.app";
inline constexpr const char* description = "Design-focused lightweight text editor";

/// Builds the shell context from the fixed configuration. Fails when a build
/// setting is malformed (an update feed that is neither empty, which turns updates
/// off, nor an HTTPS manifest address, or a public key that does not decode to a
/// minisign key file).
[[nodiscard]] std::expected<shell::context, std::string> make_context();

} // namespace korvane::app
