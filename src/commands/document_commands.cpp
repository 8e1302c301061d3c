/*
 * Opening turns a file's bytes into text, records the file's identity with the watch and leaves
 * the text in the held document. Saving goes the other way: it takes the text at one version, sets
 * its line ends, encodes it and writes it under a save begun on the same watch. Outcomes the page
 * can act on come back as ordinary answers, while bad names and failed reads or writes come back
 * as error texts. The watch and the document learn of a save only once the file is written.
 */
#include "commands/document_commands.hpp"

#include "commands/config_dir.hpp"
#include "commands/file_commands.hpp"
#include "commands/host_document_commands.hpp"
#include "files/encoding_detection.hpp"
#include "files/file_system.hpp"
#include "files/line_ends.hpp"
#include "files/text_encoding.hpp"
#include "shell/path_text.hpp"

namespace korvane::commands {

namespace {

// The file's text read in `encoding` when one is given, else in the encoding its
// bytes show; else the error text.
std::expected<files::detected_text, std::string> decode_document(std::string bytes,
                                                                 std::optional<files::text_encoding> encoding) {
  // Only detection consults the user's locale; a given encoding is taken at its word, and a
  // failure then names it.
  if (!encoding) {
    auto detected = files::decode_detected(std::move(bytes), files::user_text_locale());
    if (!detected) {
      return std::unexpected(std::string(files::not_text_file_text));
    }
    return std::move(*detected);
  }
  auto text = files::decode_text(std::move(bytes), *encoding);
  if (!text) {
    return std::unexpected("The file is not valid " + std::string(files::encoding_name(*encoding)));
  }
  return files::detected_text{.text = std::move(*text), .encoding = *encoding};
}

// Names in `answer` the copy of the file's earlier content that a save rewriting it
// in place left when its process ended first, so that the page can offer it back.
void add_leftover_copy(nlohmann::json& answer, std::string_view identifier, const std::string& path) {
  const auto file = files::document_path(path);
  // A path that cannot be converted just leaves the key out, so looking for a copy never fails an
  // open that has already succeeded.
  if (!file) {
    return;
  }
  if (const auto copy = files::find_leftover_copy(*file, kept_copy_folder(identifier))) {
    answer["leftoverBackup"] =
        nlohmann::json{{"path", shell::path_to_text(copy->path.string())}, {"modified", copy->modified_ms}};
  }
}

} // namespace

shell::command_result open_document(std::string_view identifier, host_document& held, document_watch& watch,
                                    const std::string& path, const std::optional<std::string>& encoding) {
  // Stays empty when the page names no encoding, which makes `decode_document` detect one. An
  // unknown name is refused before the file is read.
  std::optional<files::text_encoding> chosen;
  if (encoding) {
    chosen = files::encoding_named(*encoding);
    if (!chosen) {
      return std::unexpected(files::unknown_encoding_text(*encoding));
    }
  }
  auto read = read_document_bytes(path);
  if (!read) {
    return std::unexpected(std::move(read.error()));
  }
  const files::file_identity identity = read->identity;
  auto document = decode_document(std::move(read->bytes), chosen);
  if (!document) {
    return std::unexpected(std::move(document.error()));
  }
  // Comes after decoding, so that a file that is not text leaves the watch as it was.
  watch.read(path, identity);
  // The survey has to come before `hold_opened`, which is given the text by move; the encoding
  // read further down is a separate member and stays valid.
  const files::line_end_survey line_ends = files::survey_line_ends(document->text);
  nlohmann::json answer = nlohmann::json::object();
  const held_text held_as = held.hold_opened(std::move(document->text));
  answer["document"] = held_as.number;
  answer["pieces"] = held_as.pieces;
  answer["encoding"] = files::encoding_name(document->encoding);
  answer["lineEnding"] = files::line_end_name(line_ends.most_frequent);
  answer["mixedLineEnds"] = line_ends.mixed;
  add_leftover_copy(answer, identifier, path);
  return answer;
}

shell::command_result save_document(std::string_view identifier, host_document& document, const document_watch& watch,
                                    const std::string& path, std::int64_t version, const std::string& encoding,
                                    const std::string& line_ending, bool overwrite) {
  // Both names are checked first, so that a bad one ends the save before the text is fetched.
  const auto chosen = files::encoding_named(encoding);
  if (!chosen) {
    return std::unexpected(files::unknown_encoding_text(encoding));
  }
  const auto end = files::line_end_named(line_ending);
  if (!end) {
    return std::unexpected(files::unknown_line_end_text(line_ending));
  }
  auto content = document.text_of(version);
  if (!content) {
    return resend_answer();
  }
  auto save = watch.begin_save(path, overwrite);
  if (!save) {
    // Handed back unwrapped: what `begin_save` gives on refusal is itself the answer for the page.
    return std::move(save.error());
  }
  // Line ends are set while this is still text, so that an added "\r" is encoded like every other
  // character. Nothing has been written yet if encoding fails.
  auto bytes = files::encode_text(files::with_line_ends(std::move(*content), *end), *chosen);
  if (!bytes) {
    return nlohmann::json{{"unencodable",
                           {{"character", bytes.error().character},
                            {"line", bytes.error().position.line},
                            {"column", bytes.error().position.column}}}};
  }
  // The callback refers to `save` in this frame, so it must not be kept beyond the call.
  auto written = write_document_bytes(identifier, path, *bytes, [&save] { return save->unchanged(); });
  if (!written) {
    return std::unexpected(std::move(written.error()));
  }
  // An error above means the write failed; a result with `written` false means `unchanged()`
  // refused it.
  if (!written->written) {
    return nlohmann::json{{"changedOnDisk", true}};
  }
  // Gives the watch the identity the write left, in place of the one the save began from.
  save->written(written->identity);
  // Names the version that was written, with the format as the page gave it; every earlier return
  // leaves the document's saved state alone.
  document.saved(version, {.path = path, .encoding = encoding, .line_ending = line_ending});
  return nullptr;
}

} // namespace korvane::commands
