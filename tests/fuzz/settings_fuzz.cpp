// The settings file: any bytes are read or refused; a record read is normalised, written and
// read back as the same record, and crosses to the page and back unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/settings.hpp"
#include "fuzz_support.hpp"

using namespace korvane::commands;
using korvane::fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto record = parse_settings_file(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) {
    return 0;
  }
  const auto saved = normalized(*record);
  require(normalized(saved) == saved, "normalising a normalised record changes nothing");
  const auto text = format_settings_file(saved);
  const auto read_back = parse_settings_file(text);
  require(read_back.has_value(), "the written settings file reads back");
  require(*read_back == saved, "the settings file reads back as the record written");
  const auto sent_back = decode_sent_settings(settings_to_json(*record));
  require(sent_back.has_value(), "the record the page receives can be sent back");
  require(*sent_back == *record, "the record comes back from the page unchanged");
  return 0;
}
