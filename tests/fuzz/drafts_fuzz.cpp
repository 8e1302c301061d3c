// A drafts folder holding a fuzzed draft: its metadata and its text are read back or refused
// with a reason, never a crash; a draft read is written again and reads back the same.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "commands/draft_store.hpp"
#include "fuzz_support.hpp"

using namespace korvane::commands;
using korvane::fuzzing::require;

namespace {

/// The id the fuzzed draft is stored under, and the one it is written again under.
constexpr const char* fuzzed_id = "0123456789abcdef0123456789abcdef";
constexpr const char* copy_id = "fedcba9876543210fedcba9876543210";

void put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto folder_path = korvane::fuzzing::scratch_folder() / "drafts";
  std::filesystem::remove_all(folder_path);
  auto folder = draft_folder::open(folder_path);
  require(folder.has_value(), "the drafts folder opens");
  // The metadata first, then the text file the seeds' metadata names.
  put(folder_path / (std::string(fuzzed_id) + ".json"), input.ConsumeRandomLengthString());
  put(folder_path / (std::string(fuzzed_id) + ".0.text"), input.ConsumeRemainingBytesAsString());

  require(folder->draft_ids().size() == 1, "the fuzzed draft is listed");
  require(folder->orphan_ids().size() == 1, "a draft nobody holds is an orphan");
  const auto draft = folder->read(fuzzed_id);
  if (!draft) {
    require(!draft.error().empty(), "a draft refused says why");
    return 0;
  }
  require(draft->id == fuzzed_id, "the draft read is the one asked for");
  require(folder->write(copy_id, draft->content, draft->written_ms).has_value(), "a draft read is written again");
  const auto copy = folder->read(copy_id);
  require(copy.has_value(), "a draft written reads back");
  require(copy->content == draft->content, "a draft reads back as it was written");
  require(copy->written_ms == draft->written_ms, "a draft keeps when it was written");
  return 0;
}
