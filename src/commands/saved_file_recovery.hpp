#pragma once
// What a page loaded again after its web process died needs to show a saved document
// again: the file and where the cursor was. The text is on disk, so it does not cross;
// the unsaved case is `recover_document`'s.

#include "commands/host_document.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// `recover_saved_file`: `{ path, encoding, cursor }` of a document that is its file as
/// last opened or saved, for the page to open that file again in that encoding with the
/// cursor at that UTF-16 offset; null while untitled or with unsaved changes. Never fails.
[[nodiscard]] shell::command_result recover_saved_file(const host_document& document);

} // namespace korvane::commands
