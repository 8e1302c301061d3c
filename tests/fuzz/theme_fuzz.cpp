// A theme file: any text is stored when it is well-formed JSON and refused otherwise, and a
// stored one loads back byte for byte; the JSON check agrees with the JSON reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/json_check.hpp"
#include "commands/theme_store.hpp"
#include "fuzz_support.hpp"

using namespace korvane::commands;
using korvane::fuzzing::require;

namespace {
constexpr const char* identifier = "com.korvane.app";
constexpr const char* theme_name = "fuzzed.korvane-theme.json";
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("XDG_CONFIG_HOME", korvane::fuzzing::scratch_folder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const auto syntax_error = json_syntax_error(content);
  // The JSON reader takes a zero byte for the end of the text; the check refuses one.
  if (content.find('\0') != std::string::npos) {
    require(syntax_error.has_value(), "a text with a zero byte is not JSON");
  } else {
    require(syntax_error.has_value() != nlohmann::json::accept(content), "the JSON check agrees with the JSON reader");
  }
  const auto saved = save_custom_theme(identifier, theme_name, content);
  if (syntax_error) {
    require(!saved.has_value(), "text that is not JSON is not stored as a theme");
    return 0;
  }
  require(saved.has_value(), "a small well-formed theme is stored");
  const auto loaded = load_custom_theme(identifier, theme_name);
  require(loaded.has_value() && loaded->is_string(), "a stored theme loads");
  require(loaded->get<std::string>() == content, "a stored theme loads byte for byte");
  return 0;
}
