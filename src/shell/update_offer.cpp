/*
 * Answers the page's two updater calls. A check fetches the manifest, selects an update for this
 * version and platform and remembers it; an install downloads the remembered package and passes it
 * with its signature and the key to the installer. Both finish in fetch callbacks that share the
 * state and carry their own copies of what they started with. A page counter decides whether a
 * later check may still make an offer.
 */
#include "shell/update_offer.hpp"

#include <cstdint>
#include <optional>
#include <span>

#include "updater/install.hpp"
#include "updater/manifest.hpp"
#include "updater/transport.hpp"

namespace korvane::shell {

// Held through a shared_ptr by the service and by the callbacks of running fetches, so a fetch
// that ends after the service is gone still has valid state.
struct update_offer::offer_state {
  update_source source;
  std::shared_ptr<http_fetcher> fetcher;
  std::optional<updater::available_update> offered;
  /// Counts the pages loaded so far; the offer belongs to the one it was made to.
  unsigned page = 0;
  // Empty until a check has found an update while the page that asked was still the current one.
  std::optional<unsigned> offered_to_page;
  bool installing = false;

  // Manifest and package downloads both go through here, so the same address rule covers them and
  // their redirects.
  void fetch(const std::string& url, const fetch_limits& limits, std::function<void(fetch_result)> done) const {
    fetcher->fetch(url, limits, updater::check_fetch_address, std::move(done));
  }
};

namespace {

nlohmann::json update_record(const updater::available_update& update) {
  return {{"available", true},
          {"version", update.version},
          {"currentVersion", update.current_version},
          {"notes", update.notes},
          {"date", update.pub_date}};
}

} // namespace

update_offer::update_offer(update_source source, std::shared_ptr<http_fetcher> fetcher)
    : state_(std::make_shared<offer_state>()) {
  state_->source = std::move(source);
  state_->fetcher = std::move(fetcher);
}

bool update_offer::handle(std::string_view name, const command_args& args, const reply_fn& reply) {
  if (name == "shell:updater.check") {
    check(reply);
  } else if (name == "shell:updater.download_and_install") {
    download_and_install(args, reply);
  } else {
    return false;
  }
  return true;
}

void update_offer::page_reloaded() {
  // Only the counter moves: a download under way continues, and the remembered update stays.
  ++state_->page;
}

void update_offer::check(const reply_fn& reply) {
  auto& state = *state_;
  // An earlier page got the offer and the user answered it (or it went with the
  // page): the run's one offer is made.
  const bool offered_before = state.offered_to_page && *state.offered_to_page != state.page;
  // The same page may check again. With an offer made to page 0, another check from page 0 fetches
  // anew, but after a reload page is 1 and the answer is null without a request.
  if (!state.source.updates_on || offered_before) {
    reply(nlohmann::json(nullptr));
    return;
  }
  // The page number is copied now, so the callback can tell whether a reload happened while the
  // manifest was on its way.
  state.fetch(state.source.feed, manifest_fetch_limits, [shared = state_, page = state.page, reply](fetch_result body) {
    if (!body) {
      reply(std::unexpected(body.error()));
      return;
    }
    const auto manifest = updater::parse_manifest(*body);
    if (!manifest) {
      reply(std::unexpected(manifest.error()));
      return;
    }
    auto update = updater::select_update(*manifest, shared->source.version, updater::platform_key());
    if (!update) {
      reply(std::unexpected(update.error()));
      return;
    }
    // Stored even when empty, so a check that finds nothing withdraws the earlier offer. The error
    // returns above leave that offer in place.
    shared->offered = *update;
    // An answer that reaches a page already gone asked the user nothing.
    if (*update && page == shared->page) {
      shared->offered_to_page = page;
    }
    reply(*update ? update_record(**update) : nlohmann::json(nullptr));
  });
}

/// Installs the update that the last check offered; the page names it by its
/// version, so the package address and signature never come from the page.
void update_offer::download_and_install(const command_args& args, const reply_fn& reply) {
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
  // Tested before the download starts, because the callback dereferences the key without looking
  // again.
  if (!state.source.key) {
    reply(std::unexpected("the update key is unusable: " + state.source.key.error()));
    return;
  }
  if (state.installing) {
    reply(std::unexpected(std::string("an update is already being installed")));
    return;
  }
  // Set before the fetch, since a refused address calls the callback at once; set afterwards, the
  // flag would stay true and block each later install.
  state.installing = true;
  // Copied, as is the version below, because another check may replace or clear the offer while
  // the package downloads.
  const auto package = state.offered->package;
  state.fetch(package.url, package_fetch_limits,
              [shared = state_, version = state.offered->version, package, reply](fetch_result body) {
                // Cleared ahead of the early returns, so a failed download or install can be tried
                // again.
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
                // A view into the body, not a copy; it is used only while the callback still holds
                // the body.
                const std::span bytes(reinterpret_cast<const std::uint8_t*>(body->data()), body->size());
                const updater::release_identity release{shared->source.product, version, updater::platform_key()};
                auto installed =
                    updater::install_package(*target, bytes, package.signature, *shared->source.key, release);
                reply(installed ? command_result(nullptr) : command_result(std::unexpected(installed.error())));
              });
}

} // namespace korvane::shell
