/*
 * Keeps the host's copy of the document behind one mutex, together with a file text waiting to be
 * adopted. Text comes in whole, by adopting the held file or by replacement, or as edits checked
 * against the current version number. Methods that change the document do so inside an inner scope
 * and call the hook only after the lock is released; a rejected call returns before that and runs
 * no hook.
 */
#include "commands/host_document.hpp"

#include <utility>

#include "commands/document_changes.hpp"
#include "commands/text_pieces.hpp"

namespace korvane::commands {

void host_document::on_change(std::function<void()> hook) {
  const std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

held_text host_document::hold_opened(std::string text) {
  // Worked out before locking, so a large file does not hold up other threads.
  std::vector<std::size_t> ends = text_piece_ends(text);
  const std::lock_guard lock(mutex_);
  opened_text_ = std::move(text);
  opened_piece_ends_ = std::move(ends);
  // The number rises with each file held, so a number given out for an earlier file no longer
  // matches.
  return {.number = ++opened_number_, .pieces = opened_piece_ends_.size()};
}

std::expected<std::string, std::string> host_document::opened_piece(std::int64_t opened, std::int64_t index) const {
  const std::lock_guard lock(mutex_);
  if (!opened_text_ || opened != opened_number_) {
    return std::unexpected("the opened file " + std::to_string(opened) +
                           " is no longer held: another file was read or the document replaced since");
  }
  const auto count = opened_piece_ends_.size();
  if (index < 0 || static_cast<std::uint64_t>(index) >= count) {
    return std::unexpected("the opened file " + std::to_string(opened) + " has no piece " + std::to_string(index) +
                           " (it has " + std::to_string(count) + ")");
  }
  const auto piece = static_cast<std::size_t>(index);
  // A piece starts where the one before it ends. With ends 5 and 9, piece 0 covers bytes 0 to 4,
  // and piece 1 starts at 5 with length 4.
  const std::size_t start = piece == 0 ? 0 : opened_piece_ends_[piece - 1];
  return opened_text_->substr(start, opened_piece_ends_[piece] - start);
}

bool host_document::adopt(std::int64_t opened, std::int64_t version, document_format format) {
  {
    const std::lock_guard lock(mutex_);
    if (!opened_text_ || opened != opened_number_) {
      return false;
    }
    // The conversion stays under the lock because it reads the held text. It is finished before
    // `take_whole` runs, which drops that text.
    take_whole(editor_units(*opened_text_, edit_room(opened_text_->size())), version, std::move(format), false, 0);
  }
  changed();
  return true;
}

void host_document::replace(std::int64_t version, std::string_view text, document_format format, bool dirty,
                            std::int64_t cursor) {
  // Converted before locking, since it needs only the argument.
  std::u16string units = editor_units(text, edit_room(text.size()));
  {
    const std::lock_guard lock(mutex_);
    take_whole(std::move(units), version, std::move(format), dirty, cursor);
  }
  changed();
}

void host_document::take_whole(std::u16string units, std::int64_t version, document_format format, bool dirty,
                               std::int64_t cursor) {
  text_.assign(std::move(units));
  opened_text_.reset();
  opened_piece_ends_.clear();
  format_ = std::move(format);
  cursor_ = cursor;
  dirty_ = dirty;
  version_ = version;
}

change_outcome host_document::change(std::int64_t base, std::int64_t version, const nlohmann::json& changes,
                                     std::int64_t cursor) {
  {
    const std::lock_guard lock(mutex_);
    // Edits are offsets into one exact text, so a batch made for another version would land in the
    // wrong places.
    if (base != version_) {
      return change_outcome::resend;
    }
    // The whole set is checked against the current length before an edit is applied, so a rejected
    // batch leaves text, cursor and version as they were.
    const auto edits = read_change_set(changes, text_.size());
    if (!edits) {
      return change_outcome::resend;
    }
    apply_edits(text_, *edits);
    cursor_ = cursor;
    dirty_ = true;
    version_ = version;
  }
  changed();
  return change_outcome::applied;
}

void host_document::describe(document_format format, bool dirty) {
  {
    const std::lock_guard lock(mutex_);
    format_ = std::move(format);
    dirty_ = dirty;
  }
  changed();
}

std::optional<std::string> host_document::text_of(std::int64_t version) const {
  const std::lock_guard lock(mutex_);
  // A caller with an outdated number gets nothing rather than a text it did not ask for.
  if (version != version_) {
    return std::nullopt;
  }
  return text_.utf8();
}

void host_document::saved(std::int64_t version, document_format format) {
  {
    const std::lock_guard lock(mutex_);
    // An edit may arrive while a save is being written. If version 7 was saved but the text is now
    // at 8, the document stays dirty and keeps its format.
    if (version != version_) {
      return;
    }
    format_ = std::move(format);
    dirty_ = false;
  }
  changed();
}

document_snapshot host_document::snapshot() const {
  const std::lock_guard lock(mutex_);
  return {.format = format_, .text = text_.utf8(), .cursor = cursor_, .dirty = dirty_, .version = version_};
}

bool host_document::has_unsaved_changes() const {
  const std::lock_guard lock(mutex_);
  return dirty_;
}

std::optional<document_snapshot> host_document::unsaved() const {
  const std::lock_guard lock(mutex_);
  if (!dirty_) {
    return std::nullopt;
  }
  return document_snapshot{
      .format = format_, .text = text_.utf8(), .cursor = cursor_, .dirty = dirty_, .version = version_};
}

std::optional<saved_file_place> host_document::saved_file() const {
  const std::lock_guard lock(mutex_);
  if (dirty_ || !format_.path) {
    return std::nullopt;
  }
  return saved_file_place{.path = *format_.path, .encoding = format_.encoding, .cursor = cursor_};
}

// Must be called without the lock, since it takes the mutex itself and the mutex is not recursive.
// The hook is copied under the lock and run outside it, so it may call back into this object, for
// example to take a snapshot.
void host_document::changed() const {
  std::function<void()> hook;
  {
    const std::lock_guard lock(mutex_);
    hook = hook_;
  }
  if (hook) {
    hook();
  }
}

} // namespace korvane::commands
