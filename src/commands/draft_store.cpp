/*
 * Keeps each draft as a text file plus a JSON record that points at it, and reads a draft back
 * only when the two agree. A write puts a freshly named text in place, then replaces the record by
 * rename, then sweeps up the draft's other files; a removal starts with the record, since the
 * record alone makes a draft exist. Reading runs from the record to the text it names, checking
 * name, length and encoding on the way. The upkeep methods find files by the id in their names and
 * take the draft's lock before removing anything. `draft_folder` holds just a path, so what
 * windows share is on the disk.
 */
#include "commands/draft_store.hpp"

#include <algorithm>
#include <array>
#include <random>
#include <utility>

#include <nlohmann/json.hpp>

#include "files/utf8.hpp"

namespace korvane::commands {
namespace {

using nlohmann::json;

// Random digits in an id, four bits each, so 128 bits. `draft_ids` also cuts file names at this
// length to get the id back.
constexpr std::size_t id_length = 32;
constexpr std::string_view metadata_suffix = ".json";
constexpr std::string_view text_suffix = ".text";
constexpr std::string_view lock_suffix = ".lock";
constexpr std::string_view temporary_suffix = ".tmp";
// Stored in each record and compared by `metadata_of`, which refuses any other number: changing it
// makes the drafts already on disk read as bad.
constexpr int metadata_format = 1;

// Upper case is refused, so a value has one spelling only, and `from_hex` can tell digits from
// letters with a single comparison.
constexpr bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::string random_hex(std::size_t digits) {
  static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::random_device source;
  std::string text;
  text.reserve(digits);
  while (text.size() < digits) {
    auto bits = source();
    // One draw supplies up to eight digits, taken from its low bits upwards: a 32-digit id uses
    // four draws, the 16 digits of a text name two.
    for (int nibble = 0; nibble < 8 && text.size() < digits; ++nibble, bits >>= 4U) {
      text.push_back(hex.at(bits & 0xFU));
    }
  }
  return text;
}

std::string to_hex(std::string_view bytes) {
  static constexpr std::string_view hex = "0123456789abcdef";
  std::string text;
  // The loop variable is unsigned because plain `char` may be signed, and a byte above 0x7F would
  // then give a negative index. Byte 0xE9 becomes "e9".
  for (const unsigned char byte : bytes) {
    text.push_back(hex[byte >> 4U]);
    text.push_back(hex[byte & 0xFU]);
  }
  return text;
}

std::optional<std::string> from_hex(std::string_view text) {
  // An odd length would make the loop below read past the end, and the arithmetic in `value` holds
  // only for lower-case digits, so both are settled first.
  if (text.size() % 2 != 0 || !std::ranges::all_of(text, is_lower_hex)) {
    return std::nullopt;
  }
  const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string bytes;
  for (std::size_t index = 0; index < text.size(); index += 2) {
    // The first digit is the high half: "2f" gives 2 and 15, so (2 << 4) | 15 = 47, the byte "/".
    bytes.push_back(static_cast<char>((value(text[index]) << 4) | value(text[index + 1])));
  }
  return bytes;
}

/// The name of one text file of draft `id`: `<id>.<n>.text`, a new `n` per write.
bool is_text_name_of(std::string_view name, std::string_view id) {
  // The length test comes first because the index and the `substr` after it rely on it. It also
  // demands at least one digit between the dots: with a 32-character id, `<id>..text` has 38
  // characters, not more than 38, and is refused, where `all_of` over an empty middle would have
  // said yes.
  return name.size() > id.size() + 1 + text_suffix.size() && name.starts_with(id) && name[id.size()] == '.' &&
         name.ends_with(text_suffix) &&
         std::ranges::all_of(name.substr(id.size() + 1, name.size() - id.size() - 1 - text_suffix.size()),
                             is_lower_hex);
}

std::string joined(std::string_view first, std::string_view second) {
  return std::string(first) + std::string(second);
}

/// A text file of draft `id`, or a temporary file that one of its writes left.
bool is_part_of(std::string_view name, std::string_view id) {
  // With the suffix cut off, `<id>.json.tmp` matches here and `<id>.<n>.text.tmp` falls through to
  // the text test. A plain `<id>.json` or `<id>.lock` matches neither, so a sweep never takes the
  // current metadata or the lock.
  if (name.ends_with(temporary_suffix)) {
    name.remove_suffix(temporary_suffix.size());
    if (name == joined(id, metadata_suffix)) {
      return true;
    }
  }
  return is_text_name_of(name, id);
}

/// Removes the files of draft `id` that `is_part_of` names, all but `kept`; answers
/// the first failure, after trying every file.
files::fs_outcome remove_parts(const std::filesystem::path& folder, std::string_view id, std::string_view kept) {
  auto names = files::list_regular_files(folder);
  if (!names) {
    return std::unexpected(std::move(names.error()));
  }
  files::fs_outcome outcome;
  for (const auto& name : *names) {
    if (name != kept && is_part_of(name, id)) {
      // `outcome` starts as success and is replaced only while it still is one, so a later failure
      // does not hide the first and the loop goes on either way.
      if (auto removed = files::remove_file_if_present(folder / name); !removed && outcome) {
        outcome = std::move(removed);
      }
    }
  }
  return outcome;
}

/// The metadata of a draft whose text is in the file `text_name`. A path that is
/// not UTF-8 (JSON holds only Unicode text) is kept as its bytes in hexadecimal.
json metadata(const draft_content& content, std::int64_t written_ms, const std::string& text_name) {
  // `textBytes` counts bytes, not characters; `read` compares it with the length of the file it
  // finds.
  json record = {{"format", metadata_format},       {"encoding", content.encoding}, {"lineEnding", content.line_ending},
                 {"cursor", content.cursor},        {"written", written_ms},        {"text", text_name},
                 {"textBytes", content.text.size()}};
  if (!content.path) {
    // An explicit null says "untitled". `path_of` treats a record with neither `path` nor
    // `pathHex` as broken, so the key must not simply be left out.
    record["path"] = nullptr;
  } else if (files::is_valid_utf8(*content.path)) {
    record["path"] = *content.path;
  } else {
    record["pathHex"] = to_hex(*content.path);
  }
  // Left out when unknown; `file_of` reads the missing key as no identity.
  if (content.file) {
    record["file"] = {{"device", content.file->device},
                      {"number", content.file->file},
                      {"size", content.file->size},
                      {"modifiedNs", content.file->modified_ns}};
  }
  return record;
}

// Answers nothing both for a missing key and for a value of the wrong type, so callers need one
// test for either. A floating-point number such as 3.0 does not count as an integer.
template <typename Value> std::optional<Value> field(const json& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end()) {
    return std::nullopt;
  }
  if constexpr (std::is_same_v<Value, std::string>) {
    return found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
  } else {
    return found->is_number_integer() ? std::optional(found->get<Value>()) : std::nullopt;
  }
}

/// The file identity a draft's metadata records; none when it records none (a draft
/// of an untitled document, or written before identities were kept) or a broken one.
std::optional<files::file_identity> file_of(const json& record) {
  const auto found = record.find("file");
  if (found == record.end() || !found->is_object()) {
    return std::nullopt;
  }
  const auto device = field<std::uint64_t>(*found, "device");
  const auto number = field<std::uint64_t>(*found, "number");
  const auto size = field<std::uint64_t>(*found, "size");
  const auto modified_ns = field<std::int64_t>(*found, "modifiedNs");
  // One bad part drops the whole identity but not the draft: `read` passes the empty result on and
  // still answers the text.
  if (!device || !number || !size || !modified_ns) {
    return std::nullopt;
  }
  return files::file_identity{.device = *device, .file = *number, .size = *size, .modified_ns = *modified_ns};
}

/// The path a draft's metadata names: none, UTF-8 text, or bytes in hexadecimal.
std::expected<std::optional<std::string>, std::string> path_of(const json& record) {
  // The hexadecimal form is looked at first, and once it is there as a string a bad one is an
  // error, with no fallback to `path`.
  if (const auto hex = field<std::string>(record, "pathHex")) {
    if (auto bytes = from_hex(*hex)) {
      return bytes;
    }
    return std::unexpected("its path is not hexadecimal");
  }
  const auto found = record.find("path");
  if (found != record.end() && found->is_null()) {
    // This is a success holding no path, which is different from the errors around it: callers
    // must test the outer result before the inner one.
    return std::nullopt;
  }
  if (auto path = field<std::string>(record, "path")) {
    return path;
  }
  return std::unexpected("it names no path");
}

/// The metadata of draft `id` in `folder`, when it is a draft's.
std::expected<json, std::string> metadata_of(const std::filesystem::path& folder, std::string_view id) {
  auto stored = files::read_whole_file(folder / joined(id, metadata_suffix), files::small_file_size_limit);
  if (!stored) {
    return std::unexpected(std::move(stored.error()));
  }
  // With exceptions turned off, text that does not parse gives a discarded value, which is not an
  // object, so the next test catches it along with arrays and plain values. A missing format
  // compares unequal to the number and fails too.
  auto record = json::parse(*stored, nullptr, false);
  if (!record.is_object() || field<std::int64_t>(record, "format") != metadata_format) {
    return std::unexpected("its metadata is not a draft's");
  }
  return record;
}

} // namespace

bool is_draft_id(std::string_view text) {
  return text.size() == id_length && std::ranges::all_of(text, is_lower_hex);
}

std::string new_draft_id() {
  return random_hex(id_length);
}

// The constructor is private, so a new `draft_folder` is made from a path only after the folder
// has passed this check.
std::expected<draft_folder, std::string> draft_folder::open(std::filesystem::path path) {
  if (auto made = draft_files::make_private_folder(path); !made) {
    return std::unexpected(std::move(made.error()));
  }
  return draft_folder(std::move(path));
}

// The id must have the form `is_draft_id` accepts, as `read` refuses any other. A failure does not
// always mean that the old draft is still the current one: the last step only clears leftovers,
// and its failure is answered although the new draft is already in place.
files::fs_outcome draft_folder::write(std::string_view id, const draft_content& content,
                                      std::int64_t written_ms) const {
  // `read` applies the same limit, so a larger text could be written but never read back.
  if (content.text.size() > draft_text_size_limit) {
    return std::unexpected("the text is too large to keep as a draft");
  }
  // Sixteen new random digits keep this write off the file that the present metadata names.
  const auto text_name = joined(id, "." + random_hex(16) + std::string(text_suffix));
  const auto text_path = path_ / text_name;
  const auto text_temporary = path_ / joined(text_name, temporary_suffix);
  // A failure from here on returns at once and may leave a temporary file; the next write of this
  // draft that reaches `remove_parts` clears it.
  if (auto written = draft_files::write_private_file(text_temporary, content.text); !written) {
    return written;
  }
  if (auto renamed = draft_files::rename_durably(text_temporary, text_path); !renamed) {
    return renamed;
  }
  // The metadata names the new text only once that is whole on the disk; until
  // its rename the old pair stays a draft that reads.
  const auto metadata_name = joined(id, metadata_suffix);
  const auto metadata_temporary = path_ / joined(metadata_name, temporary_suffix);
  if (auto written =
          draft_files::write_private_file(metadata_temporary, metadata(content, written_ms, text_name).dump());
      !written) {
    return written;
  }
  if (auto renamed = draft_files::rename_durably(metadata_temporary, path_ / metadata_name); !renamed) {
    return renamed;
  }
  // Earlier texts, and what writes cut short by an ended process left.
  return remove_parts(path_, id, text_name);
}

files::fs_outcome draft_folder::remove(std::string_view id) const {
  // The metadata goes first: without it, what is left is no draft at all.
  if (auto removed = files::remove_file_if_present(path_ / joined(id, metadata_suffix)); !removed) {
    // Stopping here leaves the text files alone, so a draft whose metadata cannot be removed still
    // has its text.
    return removed;
  }
  // No name is kept, so all the draft's texts and temporaries go.
  return remove_parts(path_, id, {});
}

std::expected<saved_draft, std::string> draft_folder::read(std::string_view id) const {
  if (!is_draft_id(id)) {
    return std::unexpected("not a draft id");
  }
  const auto bad = [&](std::string_view why) {
    return std::unexpected("draft " + std::string(id) + ": " + std::string(why));
  };
  auto stored = metadata_of(path_, id);
  if (!stored) {
    return bad(stored.error());
  }
  const auto& record = *stored;
  const auto encoding = field<std::string>(record, "encoding");
  const auto line_ending = field<std::string>(record, "lineEnding");
  const auto cursor = field<std::int64_t>(record, "cursor");
  const auto written = field<std::int64_t>(record, "written");
  const auto text_name = field<std::string>(record, "text");
  const auto text_bytes = field<std::uint64_t>(record, "textBytes");
  auto path = path_of(record);
  // `file` is not among the required fields: a draft without it is still worth restoring.
  if (!encoding || !line_ending || !cursor || !written || !text_name || !text_bytes || !path) {
    // A path error wins over a missing field, as it says more.
    return bad(path ? "its metadata lacks a field" : path.error());
  }
  // The name comes from a file's content and is about to be joined to the folder. Only
  // `<id>.<hex>.text` passes, so a name with a slash in it, or one of another draft, is not
  // opened.
  if (!is_text_name_of(*text_name, id)) {
    return bad("its metadata names another file");
  }
  auto text = files::read_whole_file(path_ / *text_name, draft_text_size_limit);
  if (!text) {
    return bad(text.error());
  }
  // Compared before the UTF-8 test, so that a text cut in the middle of a character is reported as
  // cut short, not as badly encoded.
  if (text->size() != *text_bytes) {
    return bad("its text is cut short");
  }
  if (!files::is_valid_utf8(*text)) {
    return bad("its text is not UTF-8");
  }
  return saved_draft{
      .id = std::string(id),
      .content = {.path = std::move(*path),
                  .text = std::move(*text),
                  .encoding = *encoding,
                  .line_ending = *line_ending,
                  .cursor = *cursor,
                  .file = file_of(record)},
      .written_ms = *written,
  };
}

// Never opens the text, so listing stays cheap however large the drafts are; a draft summarised
// here can still fail in `read`.
std::expected<draft_summary, std::string> draft_folder::read_summary(std::string_view id) const {
  if (!is_draft_id(id)) {
    return std::unexpected("not a draft id");
  }
  const auto bad = [&](std::string_view why) {
    return std::unexpected("draft " + std::string(id) + ": " + std::string(why));
  };
  const auto record = metadata_of(path_, id);
  if (!record) {
    return bad(record.error());
  }
  auto path = path_of(*record);
  const auto written = field<std::int64_t>(*record, "written");
  if (!path || !written) {
    return bad(path ? "its metadata lacks a field" : path.error());
  }
  return draft_summary{.id = std::string(id), .path = std::move(*path), .written_ms = *written};
}

std::vector<std::string> draft_folder::draft_ids() const {
  std::vector<std::string> ids;
  // A metadata file that is not a regular file is a bad draft still: it is listed,
  // so its read says so.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    const auto name = entry.path().filename().string();
    // Exactly 32 digits before the suffix are wanted, which leaves out `<id>.json.tmp` and
    // unrelated JSON files.
    if (name.ends_with(metadata_suffix) && is_draft_id(name.substr(0, name.size() - metadata_suffix.size()))) {
      ids.push_back(name.substr(0, id_length));
    }
  }
  // Directory order is unspecified, and `remove_unused_locks` does a binary search in this list.
  std::ranges::sort(ids);
  return ids;
}

std::vector<std::string> draft_folder::orphan_ids() const {
  auto ids = draft_ids();
  // An id stays only if its lock could be taken just now; one whose lock gives an error is dropped
  // like a held one. The answer is a snapshot, so a caller that goes on to use a draft still has
  // to take its lock.
  std::erase_if(ids, [this](const std::string& id) {
    const auto taken = lock(id);
    return !taken || !*taken;
  });
  return ids;
}

void draft_folder::remove_unused_temporaries() const {
  for (const auto& name : files::list_regular_files(path_).value_or(std::vector<std::string>{})) {
    // Only the leading id and the suffix matter here, so temporaries of both the metadata and the
    // texts are found.
    if (!name.ends_with(temporary_suffix) || name.size() < id_length || !is_draft_id(name.substr(0, id_length))) {
      continue;
    }
    // Held while the file goes, so that no window starts writing this draft meanwhile;
    // a lock file this leaves behind goes with the unused locks.
    const auto taken = lock(name.substr(0, id_length));
    // One that cannot go is tried again at the next start.
    if (taken && *taken && !files::remove_file_if_present(path_ / name)) {
      continue;
    }
  }
}

void draft_folder::remove_unused_locks() const {
  const auto drafts = draft_ids();
  for (const auto& name : files::list_regular_files(path_).value_or(std::vector<std::string>{})) {
    if (!name.ends_with(lock_suffix)) {
      continue;
    }
    const auto id = name.substr(0, name.size() - lock_suffix.size());
    // A lock file whose draft exists is kept even when nobody holds it.
    if (!is_draft_id(id) || std::ranges::binary_search(drafts, id)) {
      continue;
    }
    auto taken = lock(id);
    if (!taken) {
      continue;
    }
    // Taking the lock showed that no window holds it, and the file is removed through that same
    // lock. Nothing inside means another window has it, and the file stays.
    if (std::optional<draft_lock> unused = std::move(*taken)) {
      unused->remove_and_release();
    }
  }
}

// Has three answers: an error when the id is malformed or the lock file cannot be used, a success
// holding nothing when the lock is taken elsewhere, and a success holding the lock. Testing only
// the outer result would mistake the second for the third.
std::expected<std::optional<draft_lock>, std::string> draft_folder::lock(std::string_view id) const {
  if (!is_draft_id(id)) {
    return std::unexpected("not a draft id");
  }
  auto taken = draft_files::file_lock::try_take(path_ / joined(id, lock_suffix));
  if (!taken) {
    return std::unexpected(std::move(taken.error()));
  }
  std::optional<draft_files::file_lock> held = std::move(*taken);
  if (!held) {
    return std::nullopt;
  }
  return draft_lock(std::string(id), std::move(*held));
}

} // namespace korvane::commands
