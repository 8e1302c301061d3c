#include "commands/json_check.hpp"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

namespace korvane::commands {

namespace {

using nlohmann::json;

// Accepts every value and keeps the reader's error text, so that nothing is built
// and nothing is thrown.
struct syntax_watcher {
  std::optional<std::string> error;

  bool null() { return true; }
  bool boolean(bool /*value*/) { return true; }
  bool number_integer(json::number_integer_t /*value*/) { return true; }
  bool number_unsigned(json::number_unsigned_t /*value*/) { return true; }
  bool number_float(json::number_float_t /*value*/, const json::string_t& /*text*/) { return true; }
  bool string(json::string_t& /*value*/) { return true; }
  bool binary(json::binary_t& /*value*/) { return true; }
  bool start_object(std::size_t /*size*/) { return true; }
  bool key(json::string_t& /*value*/) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t /*size*/) { return true; }
  bool end_array() { return true; }

  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const nlohmann::detail::exception& ex) {
    // Drop the library's "[json.exception.parse_error.101] " tag; keep its description.
    std::string text = ex.what();
    if (const auto tag_end = text.find("] "); text.starts_with("[json.exception.") && tag_end != std::string::npos) {
      text.erase(0, tag_end + 2);
    }
    error = std::move(text);
    return false;
  }
};

} // namespace

std::optional<std::string> json_syntax_error(std::string_view text) {
  // The reader takes a zero byte for the end of the text and would pass whatever follows it;
  // JSON text holds none, not even inside a string.
  if (const auto zero = text.find('\0'); zero != std::string_view::npos) {
    const auto before = text.substr(0, zero);
    const auto line_start = before.rfind('\n');
    return "syntax error at line " + std::to_string(std::ranges::count(before, '\n') + 1) + ", column " +
           std::to_string(zero - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1) +
           ": a zero byte is not JSON";
  }
  syntax_watcher watcher;
  json::sax_parse(text, &watcher);
  return watcher.error;
}

} // namespace korvane::commands
