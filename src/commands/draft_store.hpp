#pragma once
// Drafts: the unsaved state of each window's document, kept on disk so that it
// outlives the process (a kill, a logout, a crash of the whole session). Each
// draft is two files in the drafts folder: `<id>.<n>.text` with the text as it is
// (never escaped, so a large text costs one plain write) and `<id>.json`, written
// after it, which names the text file and its length. A pair cut short by a crash
// reads as bad, never as a shorter text. A running window holds the lock file
// `<id>.lock` for its life; a draft whose lock nobody holds is an orphan, left by a
// window that ended without saving.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/draft_files.hpp"
#include "commands/file_commands.hpp"
#include "files/file_identity.hpp"
#include "files/file_system.hpp"

namespace korvane::commands {

/// A document with unsaved changes, as its draft keeps it.
struct draft_content {
  /// The path in the text form the page names it by (`shell/path_text.hpp`); none
  /// while untitled.
  std::optional<std::string> path;
  /// UTF-8, lines ending in "\n" as the editor holds them.
  std::string text;
  /// The encoding and line end the document is saved with, as the page names them.
  std::string encoding;
  std::string line_ending;
  /// The UTF-16 offset of the selection head; 0 when unknown.
  std::int64_t cursor = 0;
  /// The document's file as it was when last read or written; none when untitled,
  /// when no file was there, or when unknown. A different file there at restore is a
  /// change made by another program since.
  std::optional<files::file_identity> file = std::nullopt;

  friend bool operator==(const draft_content&, const draft_content&) = default;
};

/// A draft read back from the drafts folder.
struct saved_draft {
  std::string id;
  draft_content content;
  /// When it was written, in milliseconds since 1970-01-01 UTC.
  std::int64_t written_ms = 0;
};

/// What a list of drafts shows of one, read from its metadata alone.
struct draft_summary {
  std::string id;
  std::optional<std::string> path;
  std::int64_t written_ms = 0;
};

/// The largest draft text, in bytes, both when written and when read: what a document
/// opened within the open bound can grow to as UTF-8 (a byte of a single-byte encoding
/// becomes up to three), with room for edits. The open bound applies where a file is
/// opened, never to the draft of what was opened, so every draft written reads back.
inline constexpr std::uint64_t draft_text_size_limit = std::uint64_t{4} * document_size_limit;

/// True when `text` has the form of a draft id (32 lower-case hexadecimal digits),
/// the only names the store builds file names from.
[[nodiscard]] bool is_draft_id(std::string_view text);

/// A new random draft id.
[[nodiscard]] std::string new_draft_id();

/// The lock a running window holds on its draft id.
class draft_lock {
public:
  draft_lock(std::string id, draft_files::file_lock lock) : id_(std::move(id)), lock_(std::move(lock)) {}
  [[nodiscard]] const std::string& id() const { return id_; }
  /// Lets the lock go and removes its file: for a window that leaves no draft.
  void remove_and_release() { lock_.remove_and_release(); }

private:
  std::string id_;
  draft_files::file_lock lock_;
};

/// The drafts folder. Each draft is written by the one window holding its lock.
class draft_folder {
public:
  /// The folder at `path`, created (with its parents) when missing; a folder it
  /// creates is the user's alone. A folder found there is used only when it is the
  /// user's alone (`draft_files::make_private_folder`); else this fails, saying why.
  [[nodiscard]] static std::expected<draft_folder, std::string> open(std::filesystem::path path);

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  /// Writes the draft `id` so that a reader finds the whole old draft or the whole
  /// new one, both files readable by the user alone; `written_ms` records when.
  [[nodiscard]] files::fs_outcome write(std::string_view id, const draft_content& content,
                                        std::int64_t written_ms) const;
  /// Removes the draft `id`'s files, if any; its lock file stays.
  [[nodiscard]] files::fs_outcome remove(std::string_view id) const;
  /// Reads the draft `id`; fails with a text naming what is wrong when a file is
  /// missing, cut short, too large, not a regular file or not what it should hold.
  [[nodiscard]] std::expected<saved_draft, std::string> read(std::string_view id) const;

  /// The path and time of draft `id`, from its metadata alone; fails as `read` does
  /// when the metadata is bad.
  [[nodiscard]] std::expected<draft_summary, std::string> read_summary(std::string_view id) const;
  /// The ids of every draft in the folder, in name order, whoever holds them.
  [[nodiscard]] std::vector<std::string> draft_ids() const;
  /// The ids of the drafts whose lock no running window holds, in name order.
  [[nodiscard]] std::vector<std::string> orphan_ids() const;
  /// Removes the temporary files that writes cut short left (a full disk, a kill) of
  /// the drafts no running window holds; a running window's may be a write under way.
  void remove_unused_temporaries() const;
  /// Removes the lock files that guard no draft and that no running window holds,
  /// as a window killed with nothing unsaved leaves them.
  void remove_unused_locks() const;
  /// Takes the lock of `id` without waiting: nothing when another window holds it.
  [[nodiscard]] std::expected<std::optional<draft_lock>, std::string> lock(std::string_view id) const;

private:
  explicit draft_folder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

} // namespace korvane::commands
