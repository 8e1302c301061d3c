// The updater service: the HTTP side of updates. It fetches the release manifest
// and the package on the main loop (the window stays responsive), each bounded in
// size, time and redirects (update_fetch.hpp), and leaves versions, signatures and
// the install to the updater library.
//
// Under WebDriver (KORVANE_AUTOMATION=1) the environment variables
// KORVANE_TEST_UPDATE_FEED and KORVANE_TEST_UPDATE_PUBKEY replace the built-in
// feed and key, so that tests can serve and sign releases on a loopback server.
// Without automation they are ignored. A build with an empty feed (one made for a
// package manager, which updates that copy) never looks for updates: every check
// answers "no update" without touching the network, test variables or not.

#include <cstdlib>
#include <optional>

#include <libsoup/soup.h>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/service_factories.hpp"
#include "shell/gtk/update_fetch.hpp"
#include "shell/gtk/window_parts.hpp"
#include "updater/install.hpp"
#include "updater/manifest.hpp"
#include "updater/settings.hpp"
#include "updater/transport.hpp"

namespace korvane::shell::gtk {
namespace {

/// libsoup's own limit on a connection that stays silent; the overall deadlines
/// are the fetch limits'.
constexpr guint idle_timeout_seconds = 30;

struct updater_state {
  std::string product;
  bool updates_on = false;
  std::string feed;
  std::expected<updater::public_key, std::string> key;
  std::string version;
  gobject_ptr<SoupSession> session;
  std::optional<updater::available_update> offered;
  bool installing = false;
};

void fetch(SoupSession* session, const std::string& url, const fetch_limits& limits,
           std::function<void(fetch_result)> done) {
  fetch_body(session, url, limits, updater::check_fetch_address, std::move(done));
}

nlohmann::json update_record(const updater::available_update& update) {
  return {{"available", true},
          {"version", update.version},
          {"currentVersion", update.current_version},
          {"notes", update.notes},
          {"date", update.pub_date}};
}

class updater_service final : public service {
public:
  explicit updater_service(service_host& host) : state_(std::make_shared<updater_state>()) {
    const auto settings = updater::effective_update_settings(
        {host.ctx->updater.feed, host.ctx->updater.public_key}, std::getenv("KORVANE_TEST_UPDATE_FEED"),
        std::getenv("KORVANE_TEST_UPDATE_PUBKEY"), automation_requested());
    state_->product = host.ctx->product_name;
    state_->updates_on = updater::updates_on(settings);
    state_->feed = settings.feed;
    state_->key = updater::parse_public_key_base64(settings.public_key);
    state_->version = host.ctx->version;
    const std::string agent = host.ctx->product_name + "/" + host.ctx->version;
    state_->session =
        adopt(soup_session_new_with_options("timeout", idle_timeout_seconds, "user-agent", agent.c_str(), nullptr));
  }

  bool handle(std::string_view name, const command_args& args, const reply_fn& reply) override {
    if (name == "shell:updater.check") {
      check(reply);
    } else if (name == "shell:updater.download_and_install") {
      download_and_install(args, reply);
    } else {
      return false;
    }
    return true;
  }

private:
  void check(const reply_fn& reply) {
    if (!state_->updates_on) {
      reply(nlohmann::json(nullptr));
      return;
    }
    auto state = state_;
    fetch(state->session.get(), state->feed, manifest_fetch_limits, [state, reply](fetch_result body) {
      if (!body) {
        reply(std::unexpected(body.error()));
        return;
      }
      const auto manifest = updater::parse_manifest(*body);
      if (!manifest) {
        reply(std::unexpected(manifest.error()));
        return;
      }
      auto update = updater::select_update(*manifest, state->version, updater::platform_key());
      if (!update) {
        reply(std::unexpected(update.error()));
        return;
      }
      state->offered = *update;
      reply(*update ? update_record(**update) : nlohmann::json(nullptr));
    });
  }

  /// Installs the update that the last check offered; the page names it by its
  /// version, so the package address and signature never come from the page.
  void download_and_install(const command_args& args, const reply_fn& reply) {
    auto record = args.object("update");
    if (!record) {
      reply(std::unexpected(record.error()));
      return;
    }
    const auto version = record->find("version");
    auto& state = *state_;
    if (!state.offered || version == record->end() || !version->is_string() || *version != state.offered->version) {
      reply(std::unexpected(std::string("this update was not offered by the last update check")));
      return;
    }
    if (!state.key) {
      reply(std::unexpected("the update key is unusable: " + state.key.error()));
      return;
    }
    if (state.installing) {
      reply(std::unexpected(std::string("an update is already being installed")));
      return;
    }
    state.installing = true;
    auto shared = state_;
    const auto package = state.offered->package;
    fetch(state.session.get(), package.url, package_fetch_limits,
          [shared, version = state.offered->version, package, reply](fetch_result body) {
            shared->installing = false;
            if (!body) {
              reply(std::unexpected(body.error()));
              return;
            }
            const auto target = updater::running_executable();
            if (!target) {
              reply(std::unexpected(target.error()));
              return;
            }
            const std::span bytes(reinterpret_cast<const std::uint8_t*>(body->data()), body->size());
            const updater::release_identity release{shared->product, version, updater::platform_key()};
            auto installed = updater::install_package(*target, bytes, package.signature, *shared->key, release);
            reply(installed ? command_result(nullptr) : command_result(std::unexpected(installed.error())));
          });
  }

  std::shared_ptr<updater_state> state_;
};

} // namespace

std::unique_ptr<service> make_updater_service(service_host& host) {
  return std::make_unique<updater_service>(host);
}

} // namespace korvane::shell::gtk
