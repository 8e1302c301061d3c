#pragma once
// The updater service's policy, the same on every platform: the update check
// against the release feed, the one offer of a run, and the install of exactly the
// release that was offered. The backend gives it an HTTP fetcher; versions,
// signatures and the install are the updater library's.

#include <expected>
#include <memory>
#include <string>

#include "shell/http_fetch.hpp"
#include "shell/service.hpp"
#include "updater/minisign.hpp"

namespace korvane::shell {

/// Where the offer looks for updates and how it checks them.
struct update_source {
  std::string product;                                 ///< named in the signed trusted comment of a package
  std::string version;                                 ///< the running version
  bool updates_on = false;                             ///< false: every check answers null without the network
  std::string feed;                                    ///< address of the release manifest
  std::expected<updater::public_key, std::string> key; ///< the key packages are signed with, or why it is unusable
};

/// Answers "shell:updater.check" and "shell:updater.download_and_install".
/// An update is offered to one page per run: once a check has answered a newer
/// release, a page loaded again (its process ended) hears that there is none, so a
/// question the user has answered is never asked again in the same run.
class update_offer final : public service {
public:
  update_offer(update_source source, std::shared_ptr<http_fetcher> fetcher);

  bool handle(std::string_view name, const command_args& args, const reply_fn& reply) override;
  void page_reloaded() override;

private:
  struct offer_state;

  void check(const reply_fn& reply);
  void download_and_install(const command_args& args, const reply_fn& reply);

  std::shared_ptr<offer_state> state_; // shared with the fetches under way, which may outlive the service
};

} // namespace korvane::shell
