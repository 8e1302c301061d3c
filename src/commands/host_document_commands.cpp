/*
 * Turns the page's requests into calls on a `host_document` and the results into JSON answers or
 * error texts. The three commands that carry an encoding and a line end check both before they
 * touch the document, so a refused format changes nothing in it. A false from `adopt`, or an
 * outcome of `change` other than `applied`, is not an error: the page gets the resend answer and
 * can follow it with `replace_document`. These functions keep no state of their own.
 */
#include "commands/host_document_commands.hpp"

#include <expected>
#include <utility>

#include "files/line_ends.hpp"
#include "files/text_encoding.hpp"

namespace korvane::commands {

namespace {

// The format the page names, once its encoding and line end are known ones.
std::expected<document_format, std::string> named_format(std::optional<std::string> path, std::string encoding,
                                                         std::string line_ending) {
  // The encoding is checked first, so when both names are unknown the error speaks of the encoding
  // alone.
  if (!files::encoding_named(encoding)) {
    return std::unexpected(files::unknown_encoding_text(encoding));
  }
  if (!files::line_end_named(line_ending)) {
    return std::unexpected(files::unknown_line_end_text(line_ending));
  }
  // The strings may be moved only here, after both checks and their error texts have read them.
  return document_format{
      .path = std::move(path), .encoding = std::move(encoding), .line_ending = std::move(line_ending)};
}

} // namespace

nlohmann::json resend_answer() {
  return {{"resend", true}};
}

shell::command_result read_opened_piece(const host_document& document, std::int64_t opened, std::int64_t index) {
  auto piece = document.opened_piece(opened, index);
  if (!piece) {
    return std::unexpected(std::move(piece.error()));
  }
  // Parentheses matter: with braces the library may take the piece as the single element of an
  // array.
  return nlohmann::json(std::move(*piece));
}

shell::command_result adopt_document(host_document& document, std::int64_t opened, std::int64_t version,
                                     std::optional<std::string> path, std::string encoding, std::string line_ending) {
  auto format = named_format(std::move(path), std::move(encoding), std::move(line_ending));
  if (!format) {
    return std::unexpected(std::move(format.error()));
  }
  return document.adopt(opened, version, std::move(*format)) ? nlohmann::json(nullptr) : resend_answer();
}

shell::command_result replace_document(host_document& document, std::int64_t version, const std::string& text,
                                       std::optional<std::string> path, std::string encoding, std::string line_ending,
                                       bool dirty) {
  auto format = named_format(std::move(path), std::move(encoding), std::move(line_ending));
  if (!format) {
    return std::unexpected(std::move(format.error()));
  }
  // No base version is passed and no resend can follow, because the text is whole and needs no
  // earlier copy to build on.
  document.replace(version, text, std::move(*format), dirty);
  return nullptr;
}

shell::command_result change_document(host_document& document, std::int64_t base, std::int64_t version,
                                      const nlohmann::json& changes, std::int64_t cursor) {
  return document.change(base, version, changes, cursor) == change_outcome::applied ? nlohmann::json(nullptr)
                                                                                    : resend_answer();
}

shell::command_result describe_document(host_document& document, std::optional<std::string> path, std::string encoding,
                                        std::string line_ending, bool dirty) {
  auto format = named_format(std::move(path), std::move(encoding), std::move(line_ending));
  if (!format) {
    return std::unexpected(std::move(format.error()));
  }
  document.describe(std::move(*format), dirty);
  return nullptr;
}

shell::command_result recover_document(const host_document& document) {
  auto unsaved = document.unsaved();
  // Having nothing unsaved is an ordinary answer, so it gives null and not an error.
  if (!unsaved) {
    return nullptr;
  }
  auto& kept = *unsaved;
  // A document without a path still carries the `path` key, set to null, so each non-null answer
  // has the same six keys.
  return nlohmann::json{
      {"path", kept.format.path ? nlohmann::json(*kept.format.path) : nlohmann::json(nullptr)},
      {"text", std::move(kept.text)},
      {"encoding", std::move(kept.format.encoding)},
      {"lineEnding", std::move(kept.format.line_ending)},
      {"cursor", kept.cursor},
      {"version", kept.version},
  };
}

} // namespace korvane::commands
