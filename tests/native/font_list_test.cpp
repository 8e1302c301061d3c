// Reducing registered face names to font families and ordering them.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

#include "commands/font_list.hpp"
#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::commands::font_families;
using korvane::testing_support::command_test;
using korvane::testing_support::put_file;
using korvane::testing_support::scoped_env;
using strings = std::vector<std::string>;

// The two lists are compared element by element, so a case fixes the order of the families and the
// absence of duplicates as well as the cutting of names.
struct reduction_case {
  const char* name;
  strings registered;
  strings families;
};

// A face word is cut together with its leading space and all that follows: "Arial Bold Narrow"
// becomes "Arial". "Segoe UI Semibold" stays whole because only the spelling "SemiBold" matches. "
// Bold (TrueType)" is trimmed to "Bold", which no longer has the leading space, and stays.
// Preferred families keep a fixed order of their own, with "Meiryo" before "MS Gothic" although
// byte order would swap them. The rest sort by bytes, so "Verdana" comes before "verdana".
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
  // The answer has two layers, and both are checked before value() is taken: first that there is
  // an answer at all, then that it is a success.
  const auto answer =
      handler("list_system_fonts", korvane::testing_support::json_command_args("list_system_fonts", {}));
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  const strings families = answer->value().get<strings>();
  EXPECT_FALSE(families.empty());
  // A set drops repeats, so equal sizes mean that no family is listed twice.
  EXPECT_EQ(std::set<std::string>(families.begin(), families.end()).size(), families.size());
  // fonts-dejavu-core is installed on every machine that builds the project.
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans Mono"), families.end());
  // The bold face must have been folded into its family and not appear beside it.
  EXPECT_EQ(std::find(families.begin(), families.end(), "DejaVu Sans Mono Bold"), families.end());
}

// A font file of the machine and its family, read by fontconfig itself; the
// family has no face word that the reduction would cut.
std::optional<std::pair<fs::path, std::string>> a_system_font() {
  std::error_code ignored;
  // With the error code, a missing folder gives an iterator that is already at its end, and the
  // function returns nullopt instead of throwing.
  for (const auto& entry : fs::recursive_directory_iterator("/usr/share/fonts", ignored)) {
    if (entry.path().extension() != ".ttf") {
      continue;
    }
    int count = 0;
    // The pattern returned belongs to the caller, and it is null for a file that cannot be read as
    // a font.
    FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(entry.path().c_str()), 0, nullptr, &count);
    FcChar8* family = nullptr;
    std::string name;
    if (face != nullptr && FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch) {
      // Copied at once, because the string belongs to the pattern and dies with it below.
      name = reinterpret_cast<const char*>(family);
    }
    if (face != nullptr) {
      FcPatternDestroy(face);
    }
    // A family whose own name contains one of these would be listed under a shorter name, and the
    // search in family_listed would then miss it even when the font is installed.
    constexpr std::array<const char*, 5> cut_marks = {" Bold", " Italic", " Light", " SemiBold", "("};
    const bool plain = std::none_of(cut_marks.begin(), cut_marks.end(),
                                    [&](const char* mark) { return name.find(mark) != std::string::npos; });
    if (!name.empty() && plain) {
      return std::pair(entry.path(), name);
    }
  }
  return std::nullopt;
}

// A machine whose only font folder is a temporary one, with a user whose own font
// folders (the data folder's "fonts" and ~/.fonts) are where the usual
// configuration finds them, and a font file of the real machine to install.
class installed_fonts : public command_test {
protected:
  void SetUp() override {
    command_test::SetUp();
    auto font = a_system_font();
    ASSERT_TRUE(font.has_value()) << "no TrueType font under /usr/share/fonts";
    std::tie(font_file_, family_) = *font;
    // The folder starts empty, so the chosen family is not listed until a test installs it.
    fs::create_directories(system_fonts());
    // The environment is changed only after the base setup, since the values are built from
    // root(). The optionals allow this late construction. A null value stands for an unset
    // variable.
    config_env_.emplace("FONTCONFIG_FILE", (root() / "fonts.conf").c_str());
    home_env_.emplace("HOME", home().c_str());
    data_env_.emplace("XDG_DATA_HOME", nullptr);
    configure(home() / ".local" / "share" / "fonts");
  }

  void TearDown() override {
    // Released in reverse order and before the base class tears down. Left to the destructors, the
    // variables would still point into the temporary folder during that step.
    data_env_.reset();
    home_env_.reset();
    config_env_.reset();
    command_test::TearDown();
  }

  [[nodiscard]] fs::path system_fonts() const { return root() / "system-fonts"; }
  [[nodiscard]] fs::path home() const { return root() / "home"; }

  // Writes the whole file anew, so a test can call it again to move the user's data folder. The
  // cache folder lies under root() too, which keeps the font caches of the machine out of the
  // test.
  void configure(const fs::path& user_data_fonts) {
    put_file(root() / "fonts.conf",
             "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
             "  <dir>" +
                 system_fonts().string() + "</dir>\n  <dir>" + user_data_fonts.string() +
                 "</dir>\n  <dir>~/.fonts</dir>\n  <cachedir>" + (root() / "font-cache").string() +
                 "</cachedir>\n</fontconfig>\n");
  }

  void install(const fs::path& folder) {
    fs::create_directories(folder);
    // The counter gives each copy its own name, as copy_file fails when the target exists. The
    // first is "font-1.ttf".
    fs::copy_file(font_file_, folder / ("font-" + std::to_string(++installed_) + ".ttf"));
  }

  // Runs the command afresh on each call, so it sees fonts installed since the last one. A failed
  // command fails the test and then counts as an empty list.
  bool family_listed() {
    const auto answer = run("list_system_fonts");
    EXPECT_TRUE(answer.has_value());
    const strings families = answer.value_or(nlohmann::json::array()).get<strings>();
    return std::find(families.begin(), families.end(), family_) != families.end();
  }

  fs::path font_file_;
  std::string family_;

private:
  int installed_ = 0;
  std::optional<scoped_env> config_env_;
  std::optional<scoped_env> home_env_;
  std::optional<scoped_env> data_env_;
};

TEST_F(installed_fonts, fonts_installed_for_the_user_alone_are_left_out) {
  const fs::path data_home = root() / "data";
  // All three user folders get the font before the loop, so in both cases each folder that the
  // configuration names for the user holds it.
  for (const fs::path& folder : {data_home / "fonts", home() / ".fonts", home() / ".local" / "share" / "fonts"}) {
    install(folder);
  }
  const struct {
    const char* name;
    const char* data_home;
    fs::path user_data_fonts;
  } cases[] = {
      {"with XDG_DATA_HOME", data_home.c_str(), data_home / "fonts"},
      {"without XDG_DATA_HOME", nullptr, home() / ".local" / "share" / "fonts"},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.name);
    // Lives for one pass of the loop, so the variable is back to its former state before the next
    // case. The configuration is rewritten to agree with it.
    const scoped_env data_env("XDG_DATA_HOME", sample.data_home);
    configure(sample.user_data_fonts);
    EXPECT_FALSE(family_listed()) << family_;
  }
}

TEST_F(installed_fonts, a_font_installed_for_the_machine_is_listed_by_the_next_call) {
  // This first call also gives any remembered font list the chance to be filled, so the call after
  // the install has to notice the new file.
  EXPECT_FALSE(family_listed()) << family_;
  install(system_fonts());
  EXPECT_TRUE(family_listed()) << family_;
}

} // namespace
