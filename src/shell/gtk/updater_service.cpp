// The updater service on GTK: the neutral update offer (shell/update_offer.hpp)
// with libsoup as its HTTP client. Fetches run on the main loop (the window stays
// responsive), each bounded in size, time and redirects (update_fetch.hpp).
//
// Under WebDriver (KORVANE_AUTOMATION=1) the environment variables
// KORVANE_TEST_UPDATE_FEED and KORVANE_TEST_UPDATE_PUBKEY replace the built-in
// feed and key, so that tests can serve and sign releases on a loopback server.
// Without automation they are ignored. A build with an empty feed (one made for a
// package manager, which updates that copy) never looks for updates: every check
// answers "no update" without touching the network, test variables or not.

#include <cstdlib>

#include <libsoup/soup.h>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/service_factories.hpp"
#include "shell/gtk/update_fetch.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/update_offer.hpp"
#include "updater/settings.hpp"

namespace korvane::shell::gtk {
namespace {

/// libsoup's own limit on a connection that stays silent; the overall deadlines
/// are the fetch limits'.
constexpr guint idle_timeout_seconds = 30;

class soup_fetcher final : public http_fetcher {
public:
  explicit soup_fetcher(const std::string& user_agent)
      : session_(adopt(soup_session_new_with_options("timeout", idle_timeout_seconds, "user-agent", user_agent.c_str(),
                                                     nullptr))) {}

  void fetch(const std::string& url, const fetch_limits& limits, address_rule allowed,
             std::function<void(fetch_result)> done) override {
    fetch_body(session_.get(), url, limits, std::move(allowed), std::move(done));
  }

private:
  gobject_ptr<SoupSession> session_;
};

} // namespace

std::unique_ptr<service> make_updater_service(service_host& host) {
  const auto& ctx = *host.ctx;
  const auto settings = updater::effective_update_settings(
      {ctx.updater.feed, ctx.updater.public_key}, std::getenv("KORVANE_TEST_UPDATE_FEED"),
      std::getenv("KORVANE_TEST_UPDATE_PUBKEY"), automation_requested());
  update_source source{ctx.product_name, ctx.version, updater::updates_on(settings), settings.feed,
                       updater::parse_public_key_base64(settings.public_key)};
  return std::make_unique<update_offer>(std::move(source),
                                        std::make_shared<soup_fetcher>(ctx.product_name + "/" + ctx.version));
}

} // namespace korvane::shell::gtk
