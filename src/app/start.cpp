#include "app/start.hpp"

#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/config.hpp"
#include "app/hot_exit.hpp"
#include "app/other_windows.hpp"
#include "app/window_drafts.hpp"
#include "commands/command_table.hpp"
#include "commands/document_watch.hpp"
#include "commands/draft_queue.hpp"
#include "commands/draft_status.hpp"
#include "commands/draft_writer.hpp"
#include "commands/host_document.hpp"
#include "shell/application.hpp"
#include "shell/event_relay.hpp"

namespace korvane::app {
namespace {

/// The document as its draft keeps it, when it has unsaved changes, with its file as
/// last read or written.
std::optional<commands::draft_content> unsaved_draft(const commands::host_document& document,
                                                     const commands::document_watch& watch) {
  auto unsaved = document.unsaved();
  if (!unsaved) {
    return std::nullopt;
  }
  auto file = watch.known_file(unsaved->format.path);
  return commands::draft_content{.path = std::move(unsaved->format.path),
                                 .text = std::move(unsaved->text),
                                 .encoding = std::move(unsaved->format.encoding),
                                 .line_ending = std::move(unsaved->format.line_ending),
                                 .cursor = unsaved->cursor,
                                 .file = file};
}

/// A restored draft is the document from the start, unsaved, at version 0 with its cursor,
/// before the page has shown it: the page takes it up from there without sending it back.
void seed_from_draft(commands::host_document& document, const commands::draft_content& draft) {
  document.replace(0, draft.text, {.path = draft.path, .encoding = draft.encoding, .line_ending = draft.line_ending},
                   true, draft.cursor);
}

/// A restored draft's file is watched from the start as it was when the draft was
/// written; answers what another program did to it since, if anything.
std::optional<std::string> watch_draft_file(commands::document_watch& watch, const commands::draft_content& draft) {
  if (!draft.path) {
    return std::nullopt;
  }
  auto change = watch.watch_since(*draft.path, draft.file);
  return change ? std::move(*change) : std::nullopt;
}

/// Runs the window until it is gone, then lets it go: its command queue finishes every
/// command the page sent before it went (a quit without saving sends the clean report
/// right before the window's end), so what the document was left as is known after.
int run_to_the_end(shell::application application) {
  return application.run();
}

/// What the page lists of the drafts that open after this window. A draft whose
/// metadata cannot be read is listed without a name; when its turn comes it is skipped
/// as at any start.
std::vector<commands::draft_summary> summaries(const window_drafts& drafts) {
  std::vector<commands::draft_summary> listed;
  if (!drafts.folder) {
    return listed;
  }
  for (const auto& id : drafts.next) {
    auto summary = drafts.folder->read_summary(id);
    listed.push_back(summary ? std::move(*summary)
                             : commands::draft_summary{.id = id, .path = std::nullopt, .written_ms = 0});
  }
  return listed;
}

/// A window that ends with nothing unsaved leaves no lock file behind either.
void release_unless_kept(window_drafts& drafts, const commands::host_document& document) {
  if (drafts.lock && !document.unsaved()) {
    drafts.lock->remove_and_release();
  }
}

} // namespace

int run(std::optional<std::string> start_file, const std::optional<std::string>& restore_draft) {
  // A write beyond the file-size limit must fail with its error text (EFBIG), not
  // end the program and lose the open document.
  std::signal(SIGXFSZ, SIG_IGN);

  auto drafts = find_window_drafts(identifier, start_file.has_value(), restore_draft);
  if (drafts.nothing_to_show) {
    restore_one_after_another(drafts.next);
    return 0;
  }
  // The further drafts open once this window is shown, or when it ends before that.
  auto next_drafts = std::make_shared<commands::draft_queue>(
      summaries(drafts), drafts.next_chosen, [](std::vector<std::string> ids) { restore_one_after_another(ids); });
  // The commands tell the page of changes on disk through the window's relay.
  auto events = std::make_shared<shell::event_relay>();
  auto watch = std::make_shared<commands::document_watch>(
      [events](std::string event, nlohmann::json payload) { events->send(std::move(event), std::move(payload)); });
  // The host's copy of the document is what the draft holds.
  auto document = std::make_shared<commands::host_document>();
  std::optional<std::string> draft_disk_change;
  if (drafts.shown) {
    seed_from_draft(*document, drafts.shown->content);
    draft_disk_change = watch_draft_file(*watch, drafts.shown->content);
  }
  // The page says in the window when drafts are off or cannot be written.
  auto draft_status = std::make_shared<commands::draft_status>();
  draft_status->listen([events](const nlohmann::json& status) { events->send("draft-status", status); });
  if (!drafts.not_kept.empty()) {
    draft_status->set(commands::draft_state::off, drafts.not_kept);
  }
  std::optional<commands::draft_writer> writer;
  const auto keep_draft = [&writer, &drafts, document] {
    if (writer) {
      writer->write_now();
    }
    release_unless_kept(drafts, *document);
  };
  if (drafts.folder && drafts.lock) {
    writer.emplace(
        *drafts.folder, drafts.lock->id(), [document, watch] { return unsaved_draft(*document, *watch); },
        drafts.shown.has_value(), commands::draft_writer::default_pause, commands::draft_writer::observer{},
        [draft_status](const std::string& failure) {
          draft_status->set(failure.empty() ? commands::draft_state::kept : commands::draft_state::failing, failure);
        });
    // A document left with nothing unsaved (a save, a quit without saving) loses its draft in
    // that same step, before the page hears of it: a kill right after a save restores nothing.
    document->on_change([&writer, document] {
      if (document->has_unsaved_changes()) {
        writer->document_changed();
      } else {
        writer->document_clean();
      }
    });
  }
  end_at_once_on_signals(keep_draft);

  shell::builder builder;
  builder.service(shell::service_kind::dialogs)
      .service(shell::service_kind::link_opener)
      .service(shell::service_kind::updater)
      .service(shell::service_kind::process_control)
      .handler(commands::command_handler(
          identifier,
          commands::start_file(std::move(start_file), std::move(drafts.shown), std::move(draft_disk_change)), document,
          watch, draft_status, next_drafts))
      .events(events)
      // A window closed without its page's word (the page gone or silent) keeps its draft first.
      .before_unasked_close([&writer] {
        if (writer) {
          writer->write_now();
        }
      });

  auto context = make_context();
  if (!context) {
    std::cerr << "error while creating the application context: " << context.error() << '\n';
    return 2;
  }

  auto application = std::move(builder).build(*context);
  if (!application) {
    std::cerr << "Fatal error: " << application.error() << '\n';
    return 1;
  }
  const int status = run_to_the_end(std::move(*application));
  next_drafts->window_ended();
  // The commands are all done: what the document was left as is the draft's last word.
  if (writer) {
    writer->stop();
  }
  release_unless_kept(drafts, *document);
  return status;
}

} // namespace korvane::app
