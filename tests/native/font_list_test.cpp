// Reducing registered face names to font families and ordering them.
#include <gtest/gtest.h>

#include <set>

#include "commands/font_list.hpp"
#include "commands_test_support.hpp"

namespace {

using korvane::commands::font_families;
using strings = std::vector<std::string>;

struct reduction_case {
  const char* name;
  strings registered;
  strings families;
};

const reduction_case reduction_cases[] = {
    {"faces_of_one_family",
     {"Consolas (TrueType)", "Consolas Bold (TrueType)", "Consolas Italic (TrueType)",
      "Consolas Bold Italic (TrueType)"},
     {"Consolas"}},
    {"suffixes_compare_letter_case",
     {"Segoe UI Semibold (TrueType)", "Segoe UI SemiBold (TrueType)"},
     {"Segoe UI", "Segoe UI Semibold"}},
    {"joined_faces_cut_at_the_first_suffix", {"Yu Gothic Bold & Yu Gothic UI Bold (TrueType)"}, {"Yu Gothic"}},
    {"suffix_cut_anywhere",
     {"Arial Bold Narrow (TrueType)", "Bahnschrift Light SemiCondensed (TrueType)"},
     {"Arial", "Bahnschrift"}},
    {"cuts_in_order", {"Sans Light Bold Extra"}, {"Sans"}},
    {"white_space_trimmed", {"  Calibri   (TrueType)", "\tCambria\xE3\x80\x80(TrueType)"}, {"Calibri", "Cambria"}},
    {"empty_names_skipped", {"", "(TrueType)", "   ", "\xE3\x80\x80(TrueType)", "(Bold)"}, {}},
    {"a_suffix_trimmed_to_its_word_stays", {" Bold (TrueType)"}, {"Bold"}},
    {"preferred_first_then_ascending",
     {"Arial (TrueType)", "Courier New (TrueType)", "Consolas (TrueType)", "Verdana (TrueType)", "Arial Black"},
     {"Consolas", "Courier New", "Arial", "Arial Black", "Verdana"}},
    {"all_preferred_in_fixed_order",
     {"Yu Gothic", "Source Code Pro", "MS Gothic", "Meiryo", "JetBrains Mono", "Fira Code", "Courier New", "Consolas",
      "Cascadia Mono", "Cascadia Code", "Aptos"},
     {"Cascadia Code", "Cascadia Mono", "Consolas", "Courier New", "Fira Code", "JetBrains Mono", "Meiryo", "MS Gothic",
      "Source Code Pro", "Yu Gothic", "Aptos"}},
    {"none_preferred_ascending_by_bytes",
     {"verdana", "Verdana", "\xE3\x83\xA1\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xAA", "Arial"},
     {"Arial", "Verdana", "verdana", "\xE3\x83\xA1\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xAA"}},
    {"nothing_registered", {}, {}},
};

TEST(font_list, registered_names_reduce_to_ordered_families) {
  for (const auto& sample : reduction_cases) {
    SCOPED_TRACE(sample.name);
    EXPECT_EQ(font_families(sample.registered), sample.families);
  }
}

TEST(font_list, the_installed_fonts_are_listed_once_each) {
  const korvane::shell::command_handler handler = korvane::commands::command_handler("com.korvane.app");
  const auto answer = handler("list_system_fonts", korvane::shell::json_command_args("list_system_fonts", {}));
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  const strings families = answer->value().get<strings>();
  EXPECT_FALSE(families.empty());
  EXPECT_EQ(std::set<std::string>(families.begin(), families.end()).size(), families.size());
  // fonts-dejavu-core is installed on every machine that builds the project.
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans Mono"), families.end());
  EXPECT_EQ(std::find(families.begin(), families.end(), "DejaVu Sans Mono Bold"), families.end());
}

} // namespace
