// The switches around the updater's settings: when automation is on, when the
// test feed and key replace the built-in ones, and which built-in settings the
// program accepts at start.

#include <optional>

#include <gtest/gtest.h>

#include "shell/automation_flag.hpp"
#include "updater/settings.hpp"
#include "updater_test_support.hpp"

namespace korvane::updater {
namespace {

using test::base64;

// A value of the automation variable and whether it must turn automation on.
struct flag_case {
  std::optional<std::string> value; ///< none: the variable is not set
  bool on;
};

// The rule is an exact comparison, with no trimming and no reading as a number or truth value:
// `01`, `1` with a space or newline on either side, and `true` all leave automation off.
TEST(automation_flag, only_the_exact_text_1_turns_automation_on) {
  const flag_case cases[] = {
      {"1", true},    {std::nullopt, false}, {"", false},     {"0", false},  {"true", false},
      {"yes", false}, {" 1", false},         {"1 ", false},   {"01", false}, {"11", false},
      {"1\n", false}, {"on", false},         {"TRUE", false}, {"-1", false},
  };
  for (const auto& [value, on] : cases) {
    // An unset variable is passed as a null pointer, as getenv would give it, and is a different
    // case from the empty text.
    EXPECT_EQ(shell::automation_flag_on(value ? value->c_str() : nullptr), on)
        << "KORVANE_AUTOMATION=" << (value ? "\"" + *value + "\"" : "(unset)");
  }
}

// The key is plain words and not a real key. It can be used here because effective_update_settings
// picks between values and does not parse them.
const update_settings built_in{"https://updates.korvane.app/latest.json", "built-in key"};

// The test feed and key as the environment would give them, null when unset, and the settings that
// must result.
struct effective_case {
  const char* name;
  const char* test_feed;
  const char* test_key;
  bool automation;
  update_settings expected;
};

TEST(effective_update_settings, the_test_feed_and_key_count_only_under_automation) {
  // Feed and key are replaced independently: when one is set, the other keeps its built-in value.
  // An empty value counts as unset, so it cannot blank out a built-in setting. With automation
  // off, both are ignored.
  const effective_case cases[] = {
      {"both set, automation off", "http://127.0.0.1:9/latest.json", "test key", false, built_in},
      {"both set, automation on",
       "http://127.0.0.1:9/latest.json",
       "test key",
       true,
       {"http://127.0.0.1:9/latest.json", "test key"}},
      {"only the feed, automation on",
       "http://127.0.0.1:9/latest.json",
       nullptr,
       true,
       {"http://127.0.0.1:9/latest.json", built_in.public_key}},
      {"only the key, automation on", nullptr, "test key", true, {built_in.feed, "test key"}},
      {"empty values, automation on", "", "", true, built_in},
      {"none set, automation on", nullptr, nullptr, true, built_in},
      {"none set, automation off", nullptr, nullptr, false, built_in},
  };
  for (const auto& test_case : cases) {
    const auto settings =
        effective_update_settings(built_in, test_case.test_feed, test_case.test_key, test_case.automation);
    EXPECT_EQ(settings.feed, test_case.expected.feed) << test_case.name;
    EXPECT_EQ(settings.public_key, test_case.expected.public_key) << test_case.name;
  }
}

TEST(effective_update_settings, a_build_without_updates_keeps_them_off_whatever_the_test_variables_say) {
  // A package build has an empty feed: the package manager updates that copy, so
  // not even a test feed may make it fetch or replace itself.
  const update_settings off{"", "built-in key"};
  for (const bool automation : {true, false}) {
    // The cast gives all three elements the type `const char*`, which the loop needs to deduce its
    // list. With both automation values this makes six combinations.
    for (const char* test_feed : {"http://127.0.0.1:9/latest.json", "", static_cast<const char*>(nullptr)}) {
      const auto settings = effective_update_settings(off, test_feed, "test key", automation);
      EXPECT_EQ(settings.feed, "") << "automation " << automation << ", test feed "
                                   << (test_feed ? test_feed : "(unset)");
      // The test key is set in every round, yet the built-in key stays even under automation: an
      // empty built-in feed shuts out both replacements.
      EXPECT_EQ(settings.public_key, off.public_key) << "automation " << automation;
    }
  }
}

TEST(effective_update_settings, the_automation_decision_and_the_settings_together_ignore_a_near_miss_flag) {
  // The updater asks the flag rule, then the settings rule: a flag that is almost
  // "1" leaves the built-in feed in force.
  for (const char* flag : {"true", " 1", "1 ", "yes", ""}) {
    const auto settings = effective_update_settings(built_in, "http://127.0.0.1:9/latest.json", "test key",
                                                    shell::automation_flag_on(flag));
    EXPECT_EQ(settings.feed, built_in.feed) << "KORVANE_AUTOMATION=\"" << flag << "\"";
    EXPECT_EQ(settings.public_key, built_in.public_key) << "KORVANE_AUTOMATION=\"" << flag << "\"";
  }
}

// Settings as they could be built in, and a part of the error they must cause.
struct settings_case {
  const char* name;
  std::string feed;
  std::string key;
  const char* error_part; ///< empty when the settings must be accepted
};

class built_in_settings : public ::testing::TestWithParam<settings_case> {};

void PrintTo(const settings_case& param, std::ostream* out) {
  *out << param.name;
}

TEST_P(built_in_settings, are_checked_at_start_and_a_fault_names_the_setting) {
  const auto checked = check_update_settings({GetParam().feed, GetParam().key});
  // The comparison goes through std::string because comparing two `const char*` values would
  // compare addresses and not text.
  if (std::string(GetParam().error_part).empty()) {
    EXPECT_TRUE(checked) << checked.error();
  } else {
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().find(GetParam().error_part), std::string::npos) << checked.error();
  }
}

const std::string good_feed = "https://updates.korvane.app/latest.json";
// Taken from the build, so the cases that vary the feed have a key that parses, and a failure
// there points to the feed.
const std::string good_key = KORVANE_UPDATE_PUBKEY;

// The first case checks the settings of this very build. A built-in feed must be HTTPS even on
// loopback, and /latest.json must end the path: in `/?f=/latest.json` the text ends correctly, but
// the path is only `/`. An empty feed is accepted as updates turned off, while a blank or a
// newline is not taken for empty. The key is checked even when the feed is empty. The truncated
// key is valid base64 with the right comment line, so it must fail on the key itself.
INSTANTIATE_TEST_SUITE_P(
    cases, built_in_settings,
    ::testing::Values(
        settings_case{"this_builds_settings", KORVANE_UPDATE_FEED, KORVANE_UPDATE_PUBKEY, ""},
        settings_case{"good_https_feed_and_key", good_feed, good_key, ""},
        settings_case{"feed_in_a_folder_with_a_port", "https://example.com:8443/korvane/latest.json", good_key, ""},
        settings_case{"http_off_loopback", "http://updates.korvane.app/latest.json", good_key, "update feed"},
        settings_case{"http_on_loopback", "http://127.0.0.1/latest.json", good_key, "not an HTTPS address"},
        settings_case{"not_an_address", "updates.korvane.app/latest.json", good_key, "update feed"},
        settings_case{"no_host", "https:///latest.json", good_key, "update feed"},
        settings_case{"another_file", "https://updates.korvane.app/latest.txt", good_key, "ending in /latest.json"},
        settings_case{"name_only_in_the_query", "https://updates.korvane.app/?f=/latest.json", good_key,
                      "ending in /latest.json"},
        settings_case{"empty_feed_turns_updates_off", "", good_key, ""},
        settings_case{"blank_feed", " ", good_key, "update feed"},
        settings_case{"feed_of_a_newline", "\n", good_key, "update feed"},
        settings_case{"empty_feed_with_a_bad_key", "", "%%% not base64 %%%", "public key is unusable"},
        settings_case{"key_not_base64", good_feed, "%%% not base64 %%%", "public key is unusable"},
        settings_case{"key_base64_of_garbage", good_feed, base64("hello, world"), "public key is unusable"},
        settings_case{"key_base64_of_a_truncated_key", good_feed,
                      base64("untrusted comment: minisign public key\nRWQ=\n"), "public key is unusable"},
        settings_case{"empty_key", good_feed, "", "public key is unusable"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

} // namespace
} // namespace korvane::updater
