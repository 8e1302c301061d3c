#pragma once
// The open document's file as this program last knew it, so that a change by
// another program is told to the page and never silently written over.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/path_monitor.hpp"
#include "files/file_identity.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// The event the page hears when the watched file changed or went away (`kind`
/// "changed" or "deleted"), or when its path names the file last read or written
/// again after that (`kind` "restored": moved away and back).
inline constexpr const char* changed_on_disk_event = "document-changed-on-disk";

/// Sends an event to the page, from any thread.
using event_sink = std::function<void(std::string event, nlohmann::json payload)>;

/// The watched path and the identity of the file it named when last read or written.
/// The identity of a read is the one the read took from the descriptor its bytes came
/// from, and that of a save the one of the file it wrote: a change another program
/// makes in between is never taken as already seen.
class document_watch {
  struct state;

public:
  /// A save under way; the watch looks at no change until it ends.
  class save_pass {
  public:
    save_pass(const save_pass&) = delete;
    save_pass& operator=(const save_pass&) = delete;
    save_pass(save_pass&& other) noexcept;
    save_pass& operator=(save_pass&&) = delete;
    ~save_pass();

    /// The last-moment check of the save (`files::last_moment_check`): false when the
    /// path no longer names the file last read or written, as `begin_save` tells it,
    /// unless the save overwrites.
    [[nodiscard]] bool unchanged() const;

    /// The file was written and is now `identity` (nothing when it could not be read
    /// back: the path is looked at): that is what the document holds.
    void written(const std::optional<files::file_identity>& identity);

  private:
    friend class document_watch;
    save_pass(std::shared_ptr<state> watch, std::string path, bool overwrite);

    std::shared_ptr<state> watch_;
    std::string path_;
    bool overwrite_;
  };

  /// `send` carries the page's events; without one nothing is told.
  explicit document_watch(event_sink send = {});

  /// The file at `path` (the bridge's text form) was just read and was then `identity`.
  /// Only the last read or written file is remembered.
  void read(const std::string& path, const files::file_identity& identity);

  /// Watches the file at `path` (the bridge's text form), or nothing: as it was when
  /// this program last read or wrote it, when that was the last file read or written;
  /// else as it is now. Answers null, or the error text of a path that cannot name a file.
  [[nodiscard]] shell::command_result watch(const std::optional<std::string>& path);

  /// Watches the file at `path` as it was when a draft of the document was written:
  /// `then` is what the path named then. Answers what became of it since, "changed" or
  /// "deleted", which the page is told by the caller, not by an event; nothing when it
  /// is as it was or `then` is unknown (it is watched as it is now). A save over a
  /// changed file then asks as it does for any change by another program.
  [[nodiscard]] std::expected<std::optional<std::string>, std::string>
  watch_since(const std::string& path, std::optional<files::file_identity> then);

  /// What the watched `path` named when last read or written; nothing when `path` is
  /// not the watched one, or no file was there.
  [[nodiscard]] std::optional<files::file_identity> known_file(const std::optional<std::string>& path) const;

  /// The check before a save of `path` (the bridge's text form): when it is the
  /// watched path and what it names is no longer the file last read or written
  /// (rewritten, replaced, another file linked in), answers `{ changedOnDisk: true }`,
  /// which the save gives instead of writing, unless `overwrite`. A file absent when
  /// it was watched, or absent now, is not changed. Otherwise the save may go on.
  [[nodiscard]] std::expected<save_pass, nlohmann::json> begin_save(const std::string& path, bool overwrite) const;

private:
  std::shared_ptr<state> state_; // shared with the monitor's checks and the saves under way
  std::unique_ptr<path_monitor> monitor_;
};

/// `watch_document`: the page names the document's file to watch, or none.
[[nodiscard]] shell::command_result watch_document(document_watch& watch, const std::optional<std::string>& path);

} // namespace korvane::commands
