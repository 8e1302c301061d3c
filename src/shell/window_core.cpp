#include "shell/window_core.hpp"

#include <algorithm>

namespace korvane::shell {
namespace {

constexpr std::string_view window_prefix = "shell:window.";
constexpr std::string_view event_prefix = "shell:event.";
constexpr std::string_view close_event = "close-requested";

/// The script that hands one event to the page's dispatcher, if it has one yet.
std::string event_script(std::string_view event, const nlohmann::json& payload) {
  // Replacing what is not UTF-8 keeps a stray byte from throwing inside a window handler.
  constexpr auto lenient = nlohmann::json::error_handler_t::replace;
  return "window.__korvaneShellEvent?.(" + nlohmann::json(event).dump(-1, ' ', false, lenient) + "," +
         payload.dump(-1, ' ', false, lenient) + ");";
}

} // namespace

window_core::window_core(window_backend& window, command_handler handler, command_poster post_command,
                         std::function<void()> before_unasked_close)
    : window_(window), handler_(std::move(handler)), post_command_(std::move(post_command)),
      before_unasked_close_(std::move(before_unasked_close)) {}

void window_core::add_service(std::unique_ptr<service> service) {
  services_.push_back(std::move(service));
}

void window_core::clear_services() {
  services_.clear();
}

bool window_core::route(std::string_view name, const std::shared_ptr<const command_args>& args, const reply_fn& reply) {
  if (!name.starts_with("shell:")) {
    if (!handler_) {
      return false;
    }
    // Commands touch the disk: they run away from the window, so it keeps answering.
    post_command_(
        args,
        [handler = handler_, command = std::string(name)](const command_args& read) { return handler(command, read); },
        [reply, command = std::string(name)](command_outcome result) {
          reply(result ? std::move(*result) : command_result(std::unexpected(command_not_found(command))));
        });
    return true;
  }
  if (name.starts_with(event_prefix) && handle_event_call(name.substr(event_prefix.size()), *args, reply)) {
    return true;
  }
  if (name.starts_with(window_prefix) && handle_window_call(name.substr(window_prefix.size()), *args, reply)) {
    return true;
  }
  return std::ranges::any_of(services_, [&](const auto& service) { return service->handle(name, *args, reply); });
}

bool window_core::handle_event_call(std::string_view operation, const command_args& args, const reply_fn& reply) {
  if (operation != "listen" && operation != "unlisten") {
    return false;
  }
  auto event = args.string("event");
  if (!event) {
    reply(std::unexpected(event.error()));
    return true;
  }
  auto& count = listeners_[*event];
  count = operation == "listen" ? count + 1 : std::max(0, count - 1);
  reply(nullptr);
  return true;
}

bool window_core::handle_window_call(std::string_view operation, const command_args& args, const reply_fn& reply) {
  if (operation == "set_title") {
    auto title = args.string("title");
    if (!title) {
      reply(std::unexpected(title.error()));
      return true;
    }
    window_.set_title(*title);
    reply(nullptr);
  } else if (operation == "minimize") {
    window_.minimize();
    reply(nullptr);
  } else if (operation == "toggle_maximize") {
    if (window_.is_maximized()) {
      window_.unmaximize();
    } else {
      window_.maximize();
    }
    reply(nullptr);
  } else if (operation == "is_maximized") {
    reply(window_.is_maximized());
  } else if (operation == "release_memory") {
    window_.release_page_memory();
    reply(nullptr);
  } else if (operation == "start_drag") {
    window_.start_drag();
    reply(nullptr);
  } else if (operation == "destroy") {
    reply(nullptr);
    window_.destroy();
  } else if (operation == "close") {
    // The page has heard the close request and did not cancel it.
    reply(nullptr);
    close_confirmed_ = true;
    window_.close();
  } else {
    return false;
  }
  return true;
}

void window_core::emit(std::string_view event, const nlohmann::json& payload) {
  window_.run_script(event_script(event, payload), nullptr);
}

bool window_core::page_listens(std::string_view event) const {
  const auto it = listeners_.find(event);
  return it != listeners_.end() && it->second > 0;
}

bool window_core::close_requested() {
  if (close_confirmed_) {
    return true;
  }
  if (!page_listens(close_event) || close_request_ == close_request::overdue) {
    run_before_unasked_close();
    return true;
  }
  if (close_request_ == close_request::unheard) {
    // A page busy with a long save or a large paste runs the request when it is done;
    // closing now would lose its text without a question.
    return false;
  }
  close_request_ = close_request::unheard;
  const std::uint64_t number = ++close_request_number_;
  window_.run_script(event_script(close_event, nlohmann::json::object()), [this, number] {
    if (number == close_request_number_) {
      close_request_ = close_request::none;
    }
  });
  window_.run_after(unanswered_close_bound, [this, number] {
    if (number == close_request_number_ && close_request_ == close_request::unheard) {
      close_request_ = close_request::overdue;
    }
  });
  return false;
}

void window_core::run_before_unasked_close() {
  // No page can keep what it holds now: whoever keeps it for the user does so first.
  if (before_unasked_close_) {
    before_unasked_close_();
  }
}

void window_core::page_reloaded() {
  // Until the new page listens again, a close request closes without asking it.
  listeners_.clear();
  close_request_ = close_request::none;
  ++close_request_number_;
  for (const auto& service : services_) {
    service->page_reloaded();
  }
}

} // namespace korvane::shell
