#pragma once
// The open document as the host keeps it: a copy of the editor's text, kept current from
// the editor's change sets, with what it takes to save it or to bring it back. The page's
// web process can die and take its text with it; saves are written from this copy, and a
// page loaded again takes the text back from it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/document_text.hpp"

namespace korvane::commands {

/// Where a document is kept and how: its path as the page names it (none while
/// untitled), the encoding and the line end it is saved with.
struct document_format {
  std::optional<std::string> path;
  std::string encoding = "UTF-8";
  std::string line_ending = "LF";
};

/// Where a clean document's file is: its path, encoding and the cursor in it.
struct saved_file_place {
  std::string path;
  std::string encoding;
  std::int64_t cursor = 0;
};

/// The document at one moment.
struct document_snapshot {
  document_format format;
  /// UTF-8, every line ending in "\n" as the editor holds it.
  std::string text;
  /// The UTF-16 offset of the selection head; 0 until the page tells.
  std::int64_t cursor = 0;
  /// Whether the text or its format differs from what was last saved or opened.
  bool dirty = false;
  /// The page's number for this state of the text.
  std::int64_t version = 0;
};

/// A file's text held for the page: the number it is adopted by and how many pieces it
/// is handed in.
struct held_text {
  std::int64_t number = 0;
  std::size_t pieces = 0;
};

/// What became of a change batch.
enum class change_outcome : std::uint8_t {
  applied,
  /// The batch was made for another version of the text, or does not fit it: the page
  /// sends the whole text instead.
  resend,
};

/// The open document. Commands change it on the command thread; every member may be
/// called from any thread, under one lock. The change hook runs after each change, on
/// the thread that made it, outside the lock.
class host_document {
public:
  /// `hook` is called after every change of the text or of its state.
  void on_change(std::function<void()> hook);

  /// Holds the text of a file just read (its line ends as in the file) until the page
  /// adopts it; answers the number the page reads and adopts it by, and how many pieces
  /// it is read in (`text_pieces.hpp`). Only the last one is held.
  held_text hold_opened(std::string text);
  /// Piece `index` of the held text `opened`; fails with a text when that text is no
  /// longer held (another file was read since, or the document was replaced) or has no
  /// such piece.
  [[nodiscard]] std::expected<std::string, std::string> opened_piece(std::int64_t opened, std::int64_t index) const;
  /// The held text `opened` becomes the document, clean, at `version`. False when that
  /// text is no longer held (another file was read since): the page sends the text.
  bool adopt(std::int64_t opened, std::int64_t version, document_format format);
  /// `text` (UTF-8, any line ends) becomes the document at `version`, the selection head
  /// at `cursor` (a UTF-16 offset).
  void replace(std::int64_t version, std::string_view text, document_format format, bool dirty,
               std::int64_t cursor = 0);
  /// Applies a change set made for version `base`, which makes it `version`; `cursor` is the
  /// selection head after it. Changes nothing unless `base` is the current version and the
  /// set fits the text.
  change_outcome change(std::int64_t base, std::int64_t version, const nlohmann::json& changes, std::int64_t cursor);
  /// The page's view of the document's format and dirty flag.
  void describe(document_format format, bool dirty);
  /// The text as UTF-8 when `version` is the current one.
  [[nodiscard]] std::optional<std::string> text_of(std::int64_t version) const;
  /// Version `version` was written in `format`: if it is still the current one, that is
  /// the document's format and it is clean.
  void saved(std::int64_t version, document_format format);
  /// Everything at one moment.
  [[nodiscard]] document_snapshot snapshot() const;
  /// Whether the text or its format differs from what was last saved or opened, without
  /// copying the text.
  [[nodiscard]] bool has_unsaved_changes() const;
  /// Everything at one moment when there are unsaved changes; else nothing.
  [[nodiscard]] std::optional<document_snapshot> unsaved() const;
  /// The file of a clean document and the cursor in it, without copying the text; nothing
  /// while it is unsaved or untitled.
  [[nodiscard]] std::optional<saved_file_place> saved_file() const;

private:
  /// Under the lock: `units` becomes the whole text at `version`, and no opened text is held any more.
  void take_whole(std::u16string units, std::int64_t version, document_format format, bool dirty, std::int64_t cursor);
  void changed() const;

  mutable std::mutex mutex_;
  document_text text_;
  document_format format_;
  std::int64_t cursor_ = 0;
  bool dirty_ = false;
  std::int64_t version_ = 0;
  std::optional<std::string> opened_text_;
  /// Where each piece of the held text ends.
  std::vector<std::size_t> opened_piece_ends_;
  std::int64_t opened_number_ = 0;
  std::function<void()> hook_;
};

} // namespace korvane::commands
