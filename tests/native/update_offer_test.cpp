// The update offer against a fake HTTP client: what a check answers, that a run
// offers an update to one page only, and which installs are refused before any
// download.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "json_command_args.hpp"
#include "shell/update_offer.hpp"
#include "updater/manifest.hpp"

namespace {

using korvane::shell::command_result;
using korvane::shell::fetch_limits;
using korvane::shell::fetch_result;
using korvane::shell::update_offer;
using korvane::shell::update_source;
using korvane::testing_support::json_command_args;
using nlohmann::json;

/// Keeps every request until the test answers it.
class fake_fetcher final : public korvane::shell::http_fetcher {
public:
  // One recorded call with its arguments, kept whole so that a test can inspect the limits, try
  // out the address rule and decide when `done` runs.
  struct request {
    std::string url;
    fetch_limits limits;
    korvane::shell::address_rule allowed;
    std::function<void(fetch_result)> done;
  };

  void fetch(const std::string& url, const fetch_limits& limits, korvane::shell::address_rule allowed,
             std::function<void(fetch_result)> done) override {
    // `done` is stored and not called, which leaves a gap in which a test can reload the page or
    // start a second install while the request is open.
    requests.push_back({url, limits, std::move(allowed), std::move(done)});
  }

  /// Answers the oldest request still open.
  void answer(fetch_result body) {
    // On failure ASSERT_LT leaves the function, so the line below never reads past the end of the
    // list.
    ASSERT_LT(answered, requests.size()) << "no request is open";
    requests[answered++].done(std::move(body));
  }

  // Answered requests stay in the list, so its size is the number of fetches ever started. Tests
  // compare it to prove that nothing more was requested.
  std::vector<request> requests;
  std::size_t answered = 0;
};

constexpr const char* feed = "https://updates.example/latest.json";

// A manifest with a single platform entry, keyed by the platform the tests run on, so that the
// release applies on whichever machine runs them.
std::string manifest(const std::string& version) {
  return json{{"version", version},
              {"notes", "Faster start"},
              {"pub_date", "2026-12-01T10:00:00Z"},
              {"platforms",
               {{std::string(korvane::updater::platform_key()),
                 {{"url", "https://updates.example/korvane-" + version}, {"signature", "c2lnbmF0dXJl"}}}}}}
      .dump();
}

class update_offer_test : public testing::Test {
protected:
  // The running version is 0.1.0, the base for each comparison below. The key is an error by
  // default, so an install through this fixture can get no further than the key check.
  explicit update_offer_test(bool updates_on = true)
      : fetcher_(std::make_shared<fake_fetcher>()),
        offer_(update_source{"korvane", "0.1.0", updates_on, feed, std::unexpected(std::string("no key here"))},
               fetcher_) {}

  /// Calls `name`; the answers collect in the returned list as they come.
  std::shared_ptr<std::vector<command_result>> call(const std::string& name, json args = json::object()) {
    // Shared with the callback, because a reply may come long after this function has returned. An
    // empty list means that nothing has been answered yet.
    auto replies = std::make_shared<std::vector<command_result>>();
    const json_command_args arguments(name, std::move(args));
    EXPECT_TRUE(offer_.handle(name, arguments, [replies](command_result result) { replies->push_back(result); }));
    return replies;
  }

  /// A check that the feed answers with `body`; answers the check's reply.
  command_result check_answered(const fetch_result& body) {
    const auto replies = call("shell:updater.check");
    // Answers the oldest open request, so no earlier one may be left open. It also fails the test
    // if the check did not start a fetch, which makes it unfit for checks that are answered
    // without the network.
    fetcher_->answer(body);
    EXPECT_EQ(replies->size(), 1U);
    return replies->empty() ? command_result(std::unexpected(std::string("no reply"))) : replies->front();
  }

  std::shared_ptr<fake_fetcher> fetcher_;
  update_offer offer_;
};

// The reply expected for version 0.2.0: version, notes and date come from the manifest, where the
// date is called `pub_date`, and `currentVersion` comes from the update source.
const json offered_record{{"available", true},
                          {"version", "0.2.0"},
                          {"currentVersion", "0.1.0"},
                          {"notes", "Faster start"},
                          {"date", "2026-12-01T10:00:00Z"}};

TEST_F(update_offer_test, a_newer_release_is_offered_from_the_feed) {
  EXPECT_EQ(check_answered(manifest("0.2.0")), command_result(offered_record));
  ASSERT_EQ(fetcher_->requests.size(), 1U);
  EXPECT_EQ(fetcher_->requests[0].url, feed);
  EXPECT_EQ(fetcher_->requests[0].limits.max_bytes, korvane::shell::manifest_fetch_limits.max_bytes);
  // The address rule is the updater's: plain HTTP to another machine is refused.
  EXPECT_FALSE(fetcher_->requests[0].allowed("http://updates.example/latest.json"));
}

TEST_F(update_offer_test, the_running_version_or_an_older_one_is_no_update) {
  // Being up to date is a success with null, not an error. 0.1.0 is the same version and 0.0.9 an
  // older one.
  EXPECT_EQ(check_answered(manifest("0.1.0")), command_result(nullptr));
  EXPECT_EQ(check_answered(manifest("0.0.9")), command_result(nullptr));
}

TEST_F(update_offer_test, a_failed_fetch_or_a_bad_manifest_fails_the_check) {
  const auto unreachable = check_answered(std::unexpected(std::string("cannot reach updates.example")));
  ASSERT_FALSE(unreachable);
  // The fetcher's error reaches the page unchanged, whereas for the bad manifest only the failure
  // is checked and not its wording.
  EXPECT_EQ(unreachable.error(), "cannot reach updates.example");
  EXPECT_FALSE(check_answered("not json"));
}

TEST_F(update_offer_test, every_check_of_the_same_page_hears_the_offer) {
  EXPECT_EQ(check_answered(manifest("0.2.0")), command_result(offered_record));
  // This check must start a fetch of its own, since `check_answered` fails when no request is
  // open.
  EXPECT_EQ(check_answered(manifest("0.2.0")), command_result(offered_record));
}

TEST_F(update_offer_test, a_page_loaded_again_after_the_offer_is_not_offered_it_again) {
  EXPECT_EQ(check_answered(manifest("0.2.0")), command_result(offered_record));
  // The user said No; then the page's process ended and the page was loaded again.
  offer_.page_reloaded();
  const auto replies = call("shell:updater.check");
  // Null is answered at once and without a fetch: the one request counted below is that of the
  // first check.
  EXPECT_EQ(*replies, std::vector<command_result>{nullptr});
  EXPECT_EQ(fetcher_->requests.size(), 1U);
}

TEST_F(update_offer_test, a_page_loaded_again_before_any_offer_still_gets_it) {
  // A failed check offers nothing, so it must not use up the one offer that a run makes.
  EXPECT_FALSE(check_answered(std::unexpected(std::string("offline"))));
  offer_.page_reloaded();
  EXPECT_EQ(check_answered(manifest("0.2.0")), command_result(offered_record));
}

TEST_F(update_offer_test, a_check_the_old_page_started_offers_nothing_to_the_page_loaded_again) {
  const auto old_page = call("shell:updater.check");
  offer_.page_reloaded();
  fetcher_->answer(manifest("0.2.0"));
  // The late answer still goes to the callback that asked for it. It must not count as an offer
  // made to the new page, or the next check would answer null.
  EXPECT_EQ(*old_page, std::vector<command_result>{offered_record});
  // The old page's question went with it, so the new page may still be asked.
  EXPECT_EQ(check_answered(manifest("0.2.0")), command_result(offered_record));
}

TEST_F(update_offer_test, installs_only_the_version_the_check_offered) {
  const auto before_check = call("shell:updater.download_and_install", {{"update", {{"version", "0.2.0"}}}});
  ASSERT_EQ(before_check->size(), 1U);
  EXPECT_EQ(before_check->front(),
            command_result(std::unexpected(std::string("this update was not offered by the last update check"))));

  EXPECT_EQ(check_answered(manifest("0.2.0")), command_result(offered_record));
  // Another version, a version that is not a string and no version at all are refused with the
  // same message as an install before a check.
  for (const auto& update : {json{{"version", "9.9.9"}}, json{{"version", 2}}, json::object()}) {
    SCOPED_TRACE(update.dump());
    const auto other = call("shell:updater.download_and_install", {{"update", update}});
    ASSERT_EQ(other->size(), 1U);
    EXPECT_EQ(other->front(),
              command_result(std::unexpected(std::string("this update was not offered by the last update check"))));
  }
  EXPECT_EQ(fetcher_->requests.size(), 1U);
}

TEST_F(update_offer_test, an_unusable_key_fails_the_install_before_any_download) {
  EXPECT_EQ(check_answered(manifest("0.2.0")), command_result(offered_record));
  // The version matches the offer, so this call passes the check that the test above covers and
  // gets as far as the key.
  const auto replies = call("shell:updater.download_and_install", {{"update", {{"version", "0.2.0"}}}});
  EXPECT_EQ(*replies,
            std::vector<command_result>{std::unexpected(std::string("the update key is unusable: no key here"))});
  EXPECT_EQ(fetcher_->requests.size(), 1U);
}

TEST(update_offer_install, one_install_at_a_time_and_a_failed_download_changes_nothing) {
  const auto fetcher = std::make_shared<fake_fetcher>();
  // Built apart from the fixture, because the source here holds a key and not an error. That lets
  // the install go on to the download.
  update_offer offer(update_source{"korvane", "0.1.0", true, feed, korvane::updater::public_key{}}, fetcher);
  std::vector<command_result> replies;
  // Replies from the calls go into one list, so the test can check their order across calls as
  // well as their content.
  const auto call = [&](const std::string& name, const json& args) {
    EXPECT_TRUE(offer.handle(name, json_command_args(name, args),
                             [&replies](command_result result) { replies.push_back(std::move(result)); }));
  };
  const json install{{"update", {{"version", "0.2.0"}}}};

  call("shell:updater.check", json::object());
  fetcher->answer(manifest("0.2.0"));
  call("shell:updater.download_and_install", install);
  // The first request was the check, the second is the package. Its address comes from the
  // manifest, and the limits are those for packages and not for manifests.
  ASSERT_EQ(fetcher->requests.size(), 2U);
  EXPECT_EQ(fetcher->requests[1].url, "https://updates.example/korvane-0.2.0");
  EXPECT_EQ(fetcher->requests[1].limits.max_bytes, korvane::shell::package_fetch_limits.max_bytes);

  // Refused while the first install is still waiting for its download. It starts no fetch, so the
  // next answer goes to the first install.
  call("shell:updater.download_and_install", install);
  fetcher->answer(std::unexpected(std::string("the download was cut short")));
  // Once the first has ended, the update may be tried again.
  call("shell:updater.download_and_install", install);
  EXPECT_EQ(fetcher->requests.size(), 3U);
  // The refusal of the second install comes before the failure of the first, whose download was
  // still open at that moment. The third install has no entry, as its request is never answered.
  EXPECT_EQ(replies, (std::vector<command_result>{
                         offered_record,
                         std::unexpected(std::string("an update is already being installed")),
                         std::unexpected(std::string("the download was cut short")),
                     }));
}

class update_offer_off : public update_offer_test {
protected:
  update_offer_off() : update_offer_test(false) {}
};

TEST_F(update_offer_off, a_build_without_updates_answers_null_without_the_network) {
  // The source does have a feed address, so it is the switch alone that keeps the check from
  // fetching.
  EXPECT_EQ(*call("shell:updater.check"), std::vector<command_result>{nullptr});
  EXPECT_TRUE(fetcher_->requests.empty());
}

TEST_F(update_offer_test, other_names_are_not_its_own) {
  // For a name it does not know, `handle` must return false and leave the callback alone. The name
  // shares the prefix of the real commands, so matching on the prefix would not be enough.
  const json_command_args arguments("shell:updater.other", json::object());
  EXPECT_FALSE(
      offer_.handle("shell:updater.other", arguments, [](const command_result&) { FAIL() << "nothing may answer"; }));
}

} // namespace
