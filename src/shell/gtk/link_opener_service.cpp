// The link opener: web and mail addresses go to the system's default handler,
// both those the page asks for and links that tried to open a new window (the
// navigation lock refuses those and hands their address here). Any other kind
// of address (file:, javascript:, custom schemes) is refused, since the default
// handler would run whatever program claims it.

#include <array>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/renderer_environment.hpp"
#include "shell/gtk/service_factories.hpp"

namespace korvane::shell::gtk {
namespace {

constexpr std::array openable_schemes{std::string_view("http"), std::string_view("https"), std::string_view("mailto")};

command_result open_in_default_handler(const std::string& address) {
  gchar_ptr scheme(g_uri_parse_scheme(address.c_str()));
  gchar_ptr lowered(scheme ? g_ascii_strdown(scheme.get(), -1) : nullptr);
  bool allowed = false;
  for (const auto candidate : openable_schemes) {
    allowed = allowed || (lowered && candidate == lowered.get());
  }
  if (!allowed) {
    return std::unexpected("only http, https and mailto addresses can be opened, not \"" + address + "\"");
  }
  GError* error = nullptr;
  auto launch_context = adopt(launch_context_for_other_programs());
  const bool launched = g_app_info_launch_default_for_uri(address.c_str(), launch_context.get(), &error) != FALSE;
  const gerror_ptr failure(error);
  if (!launched) {
    return std::unexpected(failure ? std::string(failure->message) : "no program opens " + address);
  }
  return nullptr;
}

class link_opener_service final : public service {
public:
  explicit link_opener_service(service_host& host) {
    if (host.new_window_request != nullptr) {
      // A link has no caller to answer, so a refusal only goes to the log.
      *host.new_window_request = [](const std::string& uri) {
        if (const auto opened = open_in_default_handler(uri); !opened) {
          g_message("link not opened: %s", opened.error().c_str());
        }
      };
    }
  }

  bool handle(std::string_view name, const command_args& args, const reply_fn& reply) override {
    if (name != "shell:opener.open_url") {
      return false;
    }
    auto url = args.string("url");
    reply(url ? open_in_default_handler(*url) : command_result(std::unexpected(url.error())));
    return true;
  }
};

} // namespace

std::unique_ptr<service> make_link_opener_service(service_host& host) {
  return std::make_unique<link_opener_service>(host);
}

} // namespace korvane::shell::gtk
