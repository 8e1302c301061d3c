#include "files/save_names.hpp"

#include <string>
#include <string_view>

namespace korvane::files {

namespace {

using native_string = std::filesystem::path::string_type;
using native_view = std::basic_string_view<std::filesystem::path::value_type>;

// A name near the system's limit of 255 must leave room for what a save adds.
constexpr std::size_t kept_name_length = 200;

// ASCII text in the system's own character type, without a locale conversion.
native_string native(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

native_string kept_part(const std::filesystem::path& target_name) {
  return target_name.native().substr(0, kept_name_length);
}

native_string numbered(std::string_view prefix, const std::filesystem::path& target_name, std::uint64_t pid, unsigned n,
                       std::string_view suffix) {
  return native(prefix) + kept_part(target_name) + native(".korvane-" + std::to_string(pid) + "-" + std::to_string(n)) +
         native(suffix);
}

// Reads the decimal digits at the start of `text` (at least one), moving past them.
std::optional<std::uint64_t> leading_number(native_view& text) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    if (digits == 19) {
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
  }
  if (digits == 0) {
    return std::nullopt;
  }
  text.remove_prefix(digits);
  return value;
}

// The process id in "<prefix><pid>-<n><suffix>"; nothing for another name or an id of 0.
std::optional<std::uint64_t> owner_in(const std::filesystem::path& entry_name, const native_string& prefix,
                                      std::string_view suffix) {
  native_view rest = entry_name.native();
  if (!rest.starts_with(prefix)) {
    return std::nullopt;
  }
  rest.remove_prefix(prefix.size());
  const auto pid = leading_number(rest);
  if (!pid || *pid == 0 || !rest.starts_with('-')) {
    return std::nullopt;
  }
  rest.remove_prefix(1);
  if (!leading_number(rest) || rest != native_view(native(suffix))) {
    return std::nullopt;
  }
  return pid;
}

} // namespace

std::filesystem::path temporary_file_name(const std::filesystem::path& target_name, std::uint64_t pid, unsigned n) {
  return numbered(".", target_name, pid, n, ".tmp");
}

std::filesystem::path kept_copy_name(const std::filesystem::path& target_name, std::uint64_t pid, unsigned n,
                                     bool hidden) {
  return numbered(hidden ? "." : "", target_name, pid, n, ".backup");
}

std::filesystem::path kept_copy_name_in_shared_folder(const std::filesystem::path& target) {
  // FNV-1a over the path's bytes: a stable name, not a secret.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const auto unit : target.native()) {
    hash = (hash ^ static_cast<std::uint64_t>(unit)) * 1099511628211ULL;
  }
  static constexpr std::string_view digits = "0123456789abcdef";
  std::string hex(16, '0');
  for (std::size_t i = 0; i < hex.size(); ++i) {
    hex[hex.size() - 1 - i] = digits[(hash >> (4 * i)) & 0xF];
  }
  // Within the part of a name that `kept_copy_name` keeps, so the hash is never cut.
  return target.filename().native().substr(0, kept_name_length - hex.size() - 1) + native("-" + hex);
}

std::optional<std::uint64_t> kept_copy_owner(const std::filesystem::path& entry_name,
                                             const std::filesystem::path& target_name, bool hidden) {
  return owner_in(entry_name, native(hidden ? "." : "") + kept_part(target_name) + native(".korvane-"), ".backup");
}

std::optional<std::uint64_t> temporary_file_owner(const std::filesystem::path& entry_name,
                                                  const std::filesystem::path& target_name) {
  return owner_in(entry_name, native(".") + kept_part(target_name) + native(".korvane-"), ".tmp");
}

} // namespace korvane::files
