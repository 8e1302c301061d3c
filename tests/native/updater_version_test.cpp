/*
 * Parsed versions are ranked against each other here, and malformed text is checked to be refused.
 * Each text goes through parse_version, whose result holds either a version or an error message,
 * and the versions from successful parses go on to compare_versions. Ordering and refusal run as
 * parameterised suites, one test per table row, while equality loops over pairs inside a single
 * test. The tests share no state, so they can run in any order.
 */
#include <algorithm>
#include <cctype>
#include <compare>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "updater/version.hpp"

namespace korvane::updater {
namespace {

struct ordering_case {
  const char* older;
  const char* newer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ordering_case; otherwise failures would show the raw bytes of the two pointers.
void PrintTo(const ordering_case& param, std::ostream* out) {
  *out << param.older << " before " << param.newer;
}

class version_order : public ::testing::TestWithParam<ordering_case> {};

// "1.0.0-rc.1" before "1.0.0" is named 1_0_0_rc_1_before_1_0_0.
std::string ordering_name(const ::testing::TestParamInfo<ordering_case>& info) {
  std::string name = std::string(info.param.older) + "_before_" + info.param.newer;
  // GoogleTest accepts only letters, digits and underscores in a parameter name. The cast matters
  // because isalnum has undefined behaviour for a negative char.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
  return name;
}

TEST_P(version_order, the_newer_version_ranks_above_the_older_in_both_directions) {
  const auto older = parse_version(GetParam().older);
  const auto newer = parse_version(GetParam().newer);
  // The assertions end the test before a failed parse could be dereferenced below.
  ASSERT_TRUE(older) << older.error();
  ASSERT_TRUE(newer) << newer.error();
  EXPECT_EQ(compare_versions(*older, *newer), std::strong_ordering::less);
  EXPECT_EQ(compare_versions(*newer, *older), std::strong_ordering::greater);
  EXPECT_EQ(compare_versions(*newer, *newer), std::strong_ordering::equal);
}

// Several rows fail under plain text comparison: "0.10.0" sorts before "0.9.0" as text, and
// "beta.11" before "beta.2". The last row starts at 2^32, so a parser that clamped to 32 bits
// would make both majors equal.
INSTANTIATE_TEST_SUITE_P(
    precedence, version_order,
    ::testing::Values(ordering_case{"0.1.0", "0.1.1"}, ordering_case{"0.1.9", "0.2.0"},
                      ordering_case{"0.9.0", "0.10.0"}, ordering_case{"1.99.99", "2.0.0"},
                      ordering_case{"1.0.0-rc.1", "1.0.0"}, ordering_case{"1.0.0-alpha", "1.0.0-alpha.1"},
                      ordering_case{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                      ordering_case{"1.0.0-beta.2", "1.0.0-beta.11"}, ordering_case{"1.0.0-beta.11", "1.0.0-rc.1"},
                      ordering_case{"0.1.0", "v0.2.0"}, ordering_case{"4294967296.0.0", "4294967297.0.0"}),
    ordering_name);

TEST(version_equality, build_metadata_and_a_leading_v_do_not_change_precedence) {
  const char* same[][2] = {{"1.2.3", "1.2.3+build.7"}, {"v1.2.3", "1.2.3"}, {"1.0.0-rc.1+x", "1.0.0-rc.1"}};
  for (const auto& pair : same) {
    const auto a = parse_version(pair[0]);
    const auto b = parse_version(pair[1]);
    ASSERT_TRUE(a && b) << pair[0] << " / " << pair[1];
    EXPECT_EQ(compare_versions(*a, *b), std::strong_ordering::equal) << pair[0] << " / " << pair[1];
  }
}

struct malformed_case {
  const char* name;
  const char* text;
};

void PrintTo(const malformed_case& param, std::ostream* out) {
  *out << param.name;
}

class version_syntax : public ::testing::TestWithParam<malformed_case> {};

TEST_P(version_syntax, text_that_is_not_a_semantic_version_is_refused_with_its_own_text_named) {
  const auto parsed = parse_version(GetParam().text);
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().find(GetParam().text), std::string::npos) << parsed.error();
}

// Names come from their own field because "1.2.3-" and "1.2.3+" would both turn into 1_2_3_, and
// GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(
    malformed, version_syntax,
    ::testing::Values(malformed_case{"empty", ""}, malformed_case{"major_only", "1"}, malformed_case{"no_patch", "1.2"},
                      malformed_case{"four_parts", "1.2.3.4"}, malformed_case{"leading_zero_in_major", "01.2.3"},
                      malformed_case{"leading_zero_in_minor", "1.02.3"}, malformed_case{"letter_for_patch", "1.2.x"},
                      malformed_case{"negative_major", "-1.2.3"}, malformed_case{"empty_pre_release", "1.2.3-"},
                      malformed_case{"empty_pre_release_part", "1.2.3-rc..1"},
                      malformed_case{"numeric_pre_release_with_leading_zero", "1.2.3-01"},
                      malformed_case{"empty_build", "1.2.3+"}, malformed_case{"space_in_pre_release", "1.2.3-r c"},
                      malformed_case{"major_beyond_64_bits", "99999999999999999999.0.0"},
                      malformed_case{"leading_space", " 1.2.3"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

} // namespace
} // namespace korvane::updater
