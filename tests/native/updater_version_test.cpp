#include <compare>

#include <gtest/gtest.h>

#include "updater/version.hpp"

namespace korvane::updater {
namespace {

struct ordering_case {
  const char* older;
  const char* newer;
};

class version_order : public ::testing::TestWithParam<ordering_case> {};

TEST_P(version_order, the_newer_version_ranks_above_the_older_in_both_directions) {
  const auto older = parse_version(GetParam().older);
  const auto newer = parse_version(GetParam().newer);
  ASSERT_TRUE(older) << older.error();
  ASSERT_TRUE(newer) << newer.error();
  EXPECT_EQ(compare_versions(*older, *newer), std::strong_ordering::less);
  EXPECT_EQ(compare_versions(*newer, *older), std::strong_ordering::greater);
  EXPECT_EQ(compare_versions(*newer, *newer), std::strong_ordering::equal);
}

INSTANTIATE_TEST_SUITE_P(
    precedence, version_order,
    ::testing::Values(ordering_case{"0.1.0", "0.1.1"}, ordering_case{"0.1.9", "0.2.0"},
                      ordering_case{"0.9.0", "0.10.0"}, ordering_case{"1.99.99", "2.0.0"},
                      ordering_case{"1.0.0-rc.1", "1.0.0"}, ordering_case{"1.0.0-alpha", "1.0.0-alpha.1"},
                      ordering_case{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                      ordering_case{"1.0.0-beta.2", "1.0.0-beta.11"}, ordering_case{"1.0.0-beta.11", "1.0.0-rc.1"},
                      ordering_case{"0.1.0", "v0.2.0"}, ordering_case{"4294967296.0.0", "4294967297.0.0"}));

TEST(version_equality, build_metadata_and_a_leading_v_do_not_change_precedence) {
  const char* same[][2] = {{"1.2.3", "1.2.3+build.7"}, {"v1.2.3", "1.2.3"}, {"1.0.0-rc.1+x", "1.0.0-rc.1"}};
  for (const auto& pair : same) {
    const auto a = parse_version(pair[0]);
    const auto b = parse_version(pair[1]);
    ASSERT_TRUE(a && b) << pair[0] << " / " << pair[1];
    EXPECT_EQ(compare_versions(*a, *b), std::strong_ordering::equal) << pair[0] << " / " << pair[1];
  }
}

class version_syntax : public ::testing::TestWithParam<const char*> {};

TEST_P(version_syntax, text_that_is_not_a_semantic_version_is_refused_with_its_own_text_named) {
  const auto parsed = parse_version(GetParam());
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().find(GetParam()), std::string::npos) << parsed.error();
}

INSTANTIATE_TEST_SUITE_P(malformed, version_syntax,
                         ::testing::Values("", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.x", "-1.2.3", "1.2.3-",
                                           "1.2.3-rc..1", "1.2.3-01", "1.2.3+", "1.2.3-r c", "99999999999999999999.0.0",
                                           " 1.2.3"));

} // namespace
} // namespace korvane::updater
