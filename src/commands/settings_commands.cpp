#include "commands/settings_commands.hpp"

#include <chrono>
#include <cstdio>
#include <optional>

#include "commands/config_dir.hpp"
#include "commands/file_commands.hpp"
#include "files/file_system.hpp"
#include "files/utf8.hpp"

namespace korvane::commands {

namespace {

namespace fs = std::filesystem;

constexpr const char* settings_file_name = "settings.json";
constexpr const char* broken_copy_name = "settings.json.broken";

std::optional<settings> read_settings_file(const fs::path& file) {
  const auto text = files::read_whole_file(file, files::small_file_size_limit);
  if (!text || !files::is_valid_utf8(*text)) {
    return std::nullopt;
  }
  auto record = parse_settings_file(*text);
  return record ? std::optional(std::move(*record)) : std::nullopt;
}

settings stored_settings(std::string_view identifier) {
  const auto folder = config_dir(identifier);
  if (!folder) {
    return {};
  }
  return read_settings_file(*folder / settings_file_name).value_or(settings{});
}

// "settings.json.broken-20261216-095506" (UTC), for when the plain name is taken.
std::string time_stamped_copy_name() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const year_month_day date{floor<days>(now)};
  const hh_mm_ss time{now - floor<days>(now)};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "-%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return broken_copy_name + std::string(stamp);
}

// A name beside the settings file that holds nothing yet: the plain one, else one with
// the time, else that with a counter.
std::string free_copy_name(const fs::path& folder) {
  if (!files::path_exists(folder / broken_copy_name)) {
    return broken_copy_name;
  }
  const std::string stamped = time_stamped_copy_name();
  std::string name = stamped;
  for (int count = 2; files::path_exists(folder / name); ++count) {
    name = stamped + "-" + std::to_string(count);
  }
  return name;
}

// A settings file that exists but that the program could not read would be lost to the
// save that replaces it (a hand edit with one typo): its bytes are copied aside first.
// Answers the copy's file name, or nothing when there was nothing to keep. A file that
// cannot even be read for the copy fails the save, so it is never written over.
std::expected<std::optional<std::string>, std::string> keep_unreadable_file(const fs::path& folder,
                                                                            const fs::path& copy_folder) {
  const fs::path file = folder / settings_file_name;
  if (!files::path_exists(file) || read_settings_file(file)) {
    return std::nullopt;
  }
  auto bytes = files::read_whole_file(file, document_size_limit);
  if (!bytes) {
    return std::unexpected(std::move(bytes.error()));
  }
  std::string name = free_copy_name(folder);
  if (auto written = files::write_file_safely(folder / name, *bytes, copy_folder); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return name;
}

} // namespace

shell::command_result get_settings(std::string_view identifier) {
  return settings_to_json(stored_settings(identifier));
}

shell::command_result save_settings(std::string_view identifier, const settings& record) {
  const auto folder = config_dir(identifier);
  if (!folder) {
    return std::unexpected("failed to get config dir: " + folder.error());
  }
  if (auto created = files::make_directories(*folder); !created) {
    return std::unexpected(std::move(created.error()));
  }
  const fs::path copy_folder = kept_copy_folder(identifier);
  auto kept = keep_unreadable_file(*folder, copy_folder);
  if (!kept) {
    return std::unexpected(std::move(kept.error()));
  }
  if (auto written =
          files::write_file_safely(*folder / settings_file_name, format_settings_file(normalized(record)), copy_folder);
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (const std::optional<std::string>& name = *kept; name.has_value()) {
    return nlohmann::json{{"keptUnreadableAs", name.value()}};
  }
  return nullptr;
}

} // namespace korvane::commands
