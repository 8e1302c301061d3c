#pragma once

#include <memory>
#include <optional>
#include <string>

#include "commands/document_watch.hpp"
#include "commands/draft_queue.hpp"
#include "commands/draft_status.hpp"
#include "commands/host_document.hpp"
#include "commands/start_file.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// The application's command handler: the one table that maps command names to
/// the functions that answer them. `app_identifier` names the configuration
/// directory. `start_path` is the absolute path (bytes) of the file named on the
/// command line, which `take_start_file` hands to the page once. `document` is the open
/// document the commands keep (a new one when none is given), which other parts of the
/// program may read from any thread. `events` carries the events the commands send to the
/// page (a watched file changed on disk), from any thread. Names outside the table (letter
/// case counted) are not handled.
[[nodiscard]] shell::command_handler command_handler(std::string app_identifier,
                                                     std::optional<std::string> start_path = std::nullopt,
                                                     std::shared_ptr<host_document> document = nullptr,
                                                     event_sink events = {});

/// The handler as above, handing `start` (a file or the draft this window restores) to
/// the page, with the open document and its watched file shared with the rest of the
/// program (both read from any thread), how the window's drafts fare (`get_draft_status`;
/// always kept when none is given) and the drafts that open after this window
/// (`take_waiting_drafts`, `open_waiting_drafts`; none when none is given).
[[nodiscard]] shell::command_handler command_handler(std::string app_identifier, start_file start,
                                                     std::shared_ptr<host_document> document,
                                                     std::shared_ptr<document_watch> watch,
                                                     std::shared_ptr<draft_status> drafts = nullptr,
                                                     std::shared_ptr<draft_queue> waiting_drafts = nullptr);

} // namespace korvane::commands
