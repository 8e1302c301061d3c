#include "app/start.hpp"

#include <csignal>
#include <iostream>
#include <memory>
#include <utility>

#include "app/config.hpp"
#include "app/hot_exit.hpp"
#include "app/window_drafts.hpp"
#include "commands/command_table.hpp"
#include "commands/draft_writer.hpp"
#include "commands/unsaved_text.hpp"
#include "shell/application.hpp"

namespace korvane::app {
namespace {

/// A window that ends with nothing unsaved leaves no lock file behind either.
void release_unless_kept(window_drafts& drafts, const commands::unsaved_text_store& unsaved_text) {
  if (drafts.lock && !unsaved_text.current()) {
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
    return 0;
  }
  // The unsaved text the page keeps in the host is what the draft holds; a restored
  // draft is unsaved text from the start.
  auto unsaved_text = std::make_shared<commands::unsaved_text_store>();
  if (drafts.shown) {
    unsaved_text->keep(drafts.shown->content);
  }
  std::optional<commands::draft_writer> writer;
  if (drafts.folder && drafts.lock) {
    writer.emplace(
        *drafts.folder, drafts.lock->id(), [unsaved_text] { return unsaved_text->current(); },
        drafts.shown.has_value());
    unsaved_text->on_change([&writer] { writer->document_changed(); });
    end_at_once_on_signals([&writer, &drafts, unsaved_text] {
      writer->write_now();
      release_unless_kept(drafts, *unsaved_text);
    });
  } else {
    end_at_once_on_signals([] {});
  }

  shell::builder builder;
  builder.service(shell::service_kind::dialogs)
      .service(shell::service_kind::link_opener)
      .service(shell::service_kind::updater)
      .service(shell::service_kind::process_control)
      .handler(commands::command_handler(
          identifier, commands::start_file(std::move(start_file), std::move(drafts.shown)), unsaved_text));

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
  const int status = application->run();
  // The commands are all done: what the document was left as is the draft's last word.
  if (writer) {
    writer->stop();
  }
  release_unless_kept(drafts, *unsaved_text);
  return status;
}

} // namespace korvane::app
