/*
 * Checks how the update manifest is read and how an update is chosen from it. The tests start from
 * one good JSON document, change a single part of it, and pass the text to parse_manifest, which
 * answers a manifest or an error that names the fault. The selection tests hand the parsed
 * manifest to select_update along with a running version and a platform. That answer has three
 * outcomes: an error, no update, or an update with its package.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "updater/manifest.hpp"
#include "updater_test_support.hpp"

namespace korvane::updater {
namespace {

using test::base64;

// Has the line layout of a .minisig file, but its base64 parts are far too short to verify
// anything. That parse_manifest accepts it shows that parsing decodes the signature without
// checking it.
const std::string signature_file =
    "untrusted comment: signature from minisign secret key\nRUQ=\ntrusted comment: t\nAA==\n";

// Built anew on each call, so a test may change its copy freely. One platform carries the
// signature in base64 and the other as plain text, to cover both forms.
nlohmann::json good_manifest() {
  return {{"version", "0.2.0"},
          {"notes", "Faster start"},
          {"pub_date", "2026-12-01T10:00:00Z"},
          {"platforms",
           {{"linux-x86_64", {{"url", "https://updates.example/korvane-0.2.0"}, {"signature", base64(signature_file)}}},
            {"linux-aarch64", {{"url", "https://updates.example/arm"}, {"signature", signature_file}}}}}};
}

TEST(manifest, a_good_manifest_gives_every_platform_with_its_decoded_signature) {
  const auto manifest = parse_manifest(good_manifest().dump());
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "0.2.0");
  EXPECT_EQ(manifest->notes, "Faster start");
  EXPECT_EQ(manifest->pub_date, "2026-12-01T10:00:00Z");
  // Fatal on purpose: `at` throws for a platform that is not there.
  ASSERT_EQ(manifest->platforms.size(), 2U);
  // Base64 and plain signature text both come out as the .minisig file's text.
  EXPECT_EQ(manifest->platforms.at("linux-x86_64").signature, signature_file);
  EXPECT_EQ(manifest->platforms.at("linux-aarch64").signature, signature_file);
  EXPECT_EQ(manifest->platforms.at("linux-x86_64").url, "https://updates.example/korvane-0.2.0");
}

TEST(manifest, notes_and_date_may_be_left_out) {
  auto json = good_manifest();
  json.erase("notes");
  // Covers the second way to leave a field out: `notes` is absent, while `pub_date` is present but
  // null. Both must come out as empty text.
  json["pub_date"] = nullptr;
  const auto manifest = parse_manifest(json.dump());
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_TRUE(manifest->notes.empty());
  EXPECT_TRUE(manifest->pub_date.empty());
}

// A manifest text with one fault, and a part of the error that must point to it.
struct malformed_case {
  const char* name;
  std::string text;
  const char* error_part;
};

void PrintTo(const malformed_case& param, std::ostream* out) {
  *out << param.name;
}

class malformed_manifest : public ::testing::TestWithParam<malformed_case> {};

TEST_P(malformed_manifest, is_refused_with_a_text_that_names_the_fault) {
  const auto manifest = parse_manifest(GetParam().text);
  ASSERT_FALSE(manifest);
  EXPECT_NE(manifest.error().find(GetParam().error_part), std::string::npos) << manifest.error();
}

// Removes a top-level member only; faults deeper in the document go through `with`.
std::string without(const char* key) {
  auto json = good_manifest();
  json.erase(key);
  return json.dump();
}

// Assigning through the pointer replaces whatever stands there. With `/platforms/linux-x86_64` the
// whole entry goes, which is how the cases below lose a url or a signature.
std::string with(const nlohmann::json::json_pointer& at, const nlohmann::json& value) {
  auto json = good_manifest();
  json[at] = value;
  return json.dump();
}

// Text that does not parse and a valid array share one error, as neither is an object. For faults
// inside a platform the error gives the full path, such as `platforms.linux-x86_64.url`, so that
// the broken entry can be found among several.
INSTANTIATE_TEST_SUITE_P(
    cases, malformed_manifest,
    ::testing::Values(
        malformed_case{"not_json", "{\"version\": \"0.2.0\",", "not a JSON object"},
        malformed_case{"an_array", "[1, 2]", "not a JSON object"},
        malformed_case{"no_version", without("version"), "`version`"},
        malformed_case{"version_not_text", with("/version"_json_pointer, 2), "`version` is not text"},
        malformed_case{"version_not_semantic", with("/version"_json_pointer, "latest"), "\"latest\""},
        malformed_case{"no_platforms", without("platforms"), "`platforms`"},
        malformed_case{"platform_not_object", with("/platforms/linux-x86_64"_json_pointer, "x"),
                       "`platforms.linux-x86_64` is not an object"},
        malformed_case{"no_url", with("/platforms/linux-x86_64"_json_pointer, {{"signature", "RUQ="}}),
                       "`platforms.linux-x86_64.url`"},
        malformed_case{"no_signature", with("/platforms/linux-x86_64"_json_pointer, {{"url", "https://a/b"}}),
                       "`platforms.linux-x86_64.signature`"},
        malformed_case{"signature_not_base64", with("/platforms/linux-x86_64/signature"_json_pointer, "*not*"),
                       "not base64"},
        malformed_case{"notes_not_text", with("/notes"_json_pointer, nlohmann::json::array()), "`notes`"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// `newer` tells whether `offered` must count as an update for a program at `running`.
struct selection_case {
  const char* name;
  const char* running;
  const char* offered;
  bool newer;
};

void PrintTo(const selection_case& param, std::ostream* out) {
  *out << param.name;
}

class update_selection : public ::testing::TestWithParam<selection_case> {};

TEST_P(update_selection, only_a_newer_version_is_offered) {
  // The offered version passes through the parser first, so it must be a valid semantic version.
  auto manifest = parse_manifest(with("/version"_json_pointer, GetParam().offered));
  ASSERT_TRUE(manifest) << manifest.error();
  const auto update = select_update(*manifest, GetParam().running, "linux-x86_64");
  ASSERT_TRUE(update) << update.error();
  // Two layers: the outer result holds an error, the inner optional is empty when there is nothing
  // newer. This check must be fatal, because the lines below dereference the optional.
  ASSERT_EQ(update->has_value(), GetParam().newer);
  if (GetParam().newer) {
    EXPECT_EQ((*update)->version, GetParam().offered);
    EXPECT_EQ((*update)->current_version, GetParam().running);
    EXPECT_EQ((*update)->package.url, manifest->platforms.at("linux-x86_64").url);
    EXPECT_EQ((*update)->notes, manifest->notes);
  }
}

// Follows semantic version order: 0.1.1-rc.1 is above 0.1.0, while 0.1.0-rc.1 is below it. Build
// metadata has no rank, so 0.1.0+rebuild equals 0.1.0 and is not offered.
INSTANTIATE_TEST_SUITE_P(
    cases, update_selection,
    ::testing::Values(selection_case{"newer_minor", "0.1.0", "0.2.0", true},
                      selection_case{"same_version", "0.1.0", "0.1.0", false},
                      selection_case{"older_version", "0.2.0", "0.1.5", false},
                      selection_case{"pre_release_of_a_newer_version", "0.1.0", "0.1.1-rc.1", true},
                      selection_case{"pre_release_of_the_running_version", "0.1.0", "0.1.0-rc.1", false},
                      selection_case{"same_version_other_build", "0.1.0", "0.1.0+rebuild", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(update_selection_platform, a_newer_release_without_this_platform_is_an_error_and_an_older_one_is_not) {
  auto manifest = parse_manifest(good_manifest().dump());
  ASSERT_TRUE(manifest) << manifest.error();
  // The manifest offers 0.2.0, which is newer than 0.1.0, but it lists no riscv64 package, so the
  // user would miss an update without being told.
  const auto missing = select_update(*manifest, "0.1.0", "linux-riscv64");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("linux-riscv64"), std::string::npos) << missing.error();
  // At 0.3.0 the offered 0.2.0 is older, so the absent platform does not matter and the answer is
  // simply no update.
  const auto current = select_update(*manifest, "0.3.0", "linux-riscv64");
  ASSERT_TRUE(current) << current.error();
  EXPECT_FALSE(current->has_value());
}

TEST(update_selection_platform, this_build_names_a_platform_the_manifest_can_list) {
  // The key must have the form the manifest uses for its platform names, or the lookup could not
  // find a package.
  EXPECT_TRUE(platform_key().starts_with("linux-"));
  EXPECT_NE(platform_key(), "linux-unknown");
}

} // namespace
} // namespace korvane::updater
