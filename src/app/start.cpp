#include "app/start.hpp"

#include <csignal>
#include <iostream>
#include <memory>
#include <utility>

#include "app/config.hpp"
#include "commands/command_table.hpp"
#include "shell/application.hpp"

namespace korvane::app {

int run(std::optional<std::string> start_file) {
  // A write beyond the file-size limit must fail with its error text (EFBIG), not
  // end the program and lose the open document.
  std::signal(SIGXFSZ, SIG_IGN);
  // The commands tell the page of changes on disk through the window's relay.
  auto events = std::make_shared<shell::event_relay>();
  shell::builder builder;
  builder.service(shell::service_kind::dialogs)
      .service(shell::service_kind::link_opener)
      .service(shell::service_kind::updater)
      .service(shell::service_kind::process_control)
      .handler(commands::command_handler(
          identifier, std::move(start_file), nullptr,
          [events](std::string event, nlohmann::json payload) { events->send(std::move(event), std::move(payload)); }))
      .events(events);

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
  return application->run();
}

} // namespace korvane::app
