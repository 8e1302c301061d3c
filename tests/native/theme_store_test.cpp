// The custom theme store: name checks, JSON check, the one size bound, listing order and the
// folder; theme files imported from and exported to a place the user chose.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <optional>

#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::in_child;
using korvane::testing_support::put_file;
using nlohmann::json;

constexpr const char* invalid_filename = "Invalid filename";
constexpr const char* missing_suffix = "Filename must end with .korvane-theme.json";

// Each helper sends one command by its name and hands back the raw result, so a test can check a
// refusal as well as a success.
class theme_store : public command_test {
protected:
  korvane::shell::command_result save(const std::string& filename, const std::string& content) {
    return run("save_custom_theme", json{{"filename", filename}, {"content", content}});
  }
  korvane::shell::command_result load(const std::string& filename) {
    return run("load_custom_theme", json{{"filename", filename}});
  }
  korvane::shell::command_result remove(const std::string& filename) {
    return run("delete_custom_theme", json{{"filename", filename}});
  }
  json list() {
    const auto answer = run("list_custom_themes");
    // A failed listing is reported here and then answered as null, which equals no array a test
    // compares it with.
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or(json());
  }
};

struct name_case {
  const char* label;
  std::string name;
  const char* error; ///< nullptr when the name is accepted
};

// The errors show which check wins when a name breaks two rules. A slash is reported before a
// missing suffix ("a/b.json"), but a missing suffix before a drive letter ("C:evil.json"). The
// name with a zero byte is built with its length, 3 + 19 = 22 bytes, because a plain literal would
// end at the zero.
const name_case name_cases[] = {
    {"word_and_suffix", "Ocean.korvane-theme.json", nullptr},
    {"suffix_alone", ".korvane-theme.json", nullptr},
    {"non_ascii", "\xE6\xB5\xB7.korvane-theme.json", nullptr},
    {"slash", "a/b.korvane-theme.json", invalid_filename},
    {"backslash", "a\\b.korvane-theme.json", invalid_filename},
    {"parent_folder", "../up.korvane-theme.json", invalid_filename},
    {"full_stop_before_suffix", "dots..korvane-theme.json", invalid_filename},
    {"nul", std::string("a\0b.korvane-theme.json", 22), invalid_filename},
    {"drive_letter", "C:evil.korvane-theme.json", invalid_filename},
    {"slash_without_suffix", "a/b.json", invalid_filename},
    {"no_suffix", "Ocean.json", missing_suffix},
    {"suffix_in_capitals", "Ocean.KORVANE-THEME.JSON", missing_suffix},
    {"empty", "", missing_suffix},
    {"drive_letter_without_suffix", "C:evil.json", missing_suffix},
};

TEST_F(theme_store, names_are_checked_by_every_command_that_takes_one) {
  for (const auto& sample : name_cases) {
    SCOPED_TRACE(sample.label);
    // Saving comes first so that, for an accepted name, the load and the delete have a file to
    // work on.
    const auto saved = save(sample.name, R"({"version":1})");
    const auto loaded = load(sample.name);
    const auto removed = remove(sample.name);
    if (sample.error == nullptr) {
      ASSERT_TRUE(saved.has_value()) << saved.error();
      // The content comes back as a JSON string holding the file's text, not as the parsed object.
      EXPECT_EQ(loaded.value_or(json()), R"({"version":1})");
      EXPECT_TRUE(removed.has_value());
      EXPECT_FALSE(fs::exists(themes_dir() / sample.name));
    } else {
      // All three commands must refuse the name with the same text; a load or delete that skipped
      // the check would show a different error or succeed.
      for (const auto* answer : {&saved, &loaded, &removed}) {
        ASSERT_FALSE(answer->has_value());
        EXPECT_EQ(answer->error(), sample.error);
      }
    }
  }
  EXPECT_EQ(list(), json::array()) << "no refused name left a file behind";
  EXPECT_TRUE(fs::is_directory(themes_dir()));
}

TEST_F(theme_store, a_refused_name_still_creates_the_folder) {
  const auto answer = save("bad/name.korvane-theme.json", "{}");
  ASSERT_FALSE(answer.has_value());
  // Save makes the folder even when it refuses the name, and leaves nothing in it.
  EXPECT_TRUE(fs::is_directory(themes_dir()));
  EXPECT_TRUE(fs::is_empty(themes_dir()));
}

TEST_F(theme_store, malformed_json_names_the_line_and_writes_nothing) {
  const struct {
    std::string content;
    const char* line;
  } cases[] = {{"{", "line 1"},
               {"{\n  \"a\": 1,\n}", "line 3"},
               {"", "line 1"},
               {"[1] 2", "line 1"},
               // The JSON reader took a zero byte for the end, so what followed (not even UTF-8
               // here, found by fuzzing) was stored and then refused by the load.
               {*file_bytes(fs::path(KORVANE_FIXTURES) / "fuzz/theme-with-zero-byte.json"), "line 1"},
               {std::string("{\n}\0", 4), "line 2"}};
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.content);
    const auto answer = save("Broken.korvane-theme.json", sample.content);
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(answer.error().starts_with("Invalid theme JSON: ")) << answer.error();
    EXPECT_NE(answer.error().find(sample.line), std::string::npos) << answer.error();
    EXPECT_TRUE(fs::is_directory(themes_dir()));
    EXPECT_FALSE(fs::exists(themes_dir() / "Broken.korvane-theme.json"));
  }
}

TEST_F(theme_store, any_well_formed_value_is_stored_exactly_as_sent) {
  // The spaces, the final line break and the repeated key "k" would be lost if the store wrote the
  // parsed value back out instead of the text it was sent.
  for (const std::string content : {"[]", "42", " {\"a\" : [1, 2]}\n", "\"text\"", "{\"k\":1,\"k\":2}"}) {
    SCOPED_TRACE(content);
    ASSERT_TRUE(save("Any.korvane-theme.json", content).has_value());
    EXPECT_EQ(file_bytes(themes_dir() / "Any.korvane-theme.json"), content);
    EXPECT_EQ(load("Any.korvane-theme.json").value_or(json()), content);
  }
}

TEST_F(theme_store, the_list_holds_theme_files_in_byte_order) {
  EXPECT_EQ(list(), json::array());
  // Listing before anything is saved answers an empty array and does not create the folder.
  EXPECT_FALSE(fs::exists(themes_dir()));
  for (const char* name : {"forest.korvane-theme.json", "Zeta.korvane-theme.json", "alpha.korvane-theme.json"}) {
    ASSERT_TRUE(save(name, "{}").has_value());
  }
  put_file(themes_dir() / "notes.json", "{}");
  // This file is put there directly, since its name is not UTF-8 and could not be sent in a
  // command's JSON.
  put_file(themes_dir() / "caf\xE9.korvane-theme.json", "{}");
  // Capitals sort before small letters in byte order: Z is 5A and a is 61. The byte E9 is listed
  // as U+FFFD, and "notes.json" is left out for want of the suffix.
  EXPECT_EQ(list(), json({"Zeta.korvane-theme.json", "alpha.korvane-theme.json", "caf\xEF\xBF\xBD.korvane-theme.json",
                          "forest.korvane-theme.json"}));
}

TEST_F(theme_store, the_list_holds_regular_files_only_following_links) {
  ASSERT_TRUE(save("Real.korvane-theme.json", "{}").has_value());
  fs::create_directory(themes_dir() / "folder.korvane-theme.json");
  ASSERT_EQ(::mkfifo((themes_dir() / "pipe.korvane-theme.json").c_str(), 0600), 0);
  // The two links after this one show that the target decides: this one leads to a regular file
  // and is listed, one leads nowhere and one to a device.
  fs::create_symlink("Real.korvane-theme.json", themes_dir() / "linked.korvane-theme.json");
  fs::create_symlink("gone.json", themes_dir() / "dangling.korvane-theme.json");
  fs::create_symlink("/dev/zero", themes_dir() / "device.korvane-theme.json");
  EXPECT_EQ(list(), json({"Real.korvane-theme.json", "linked.korvane-theme.json"}));
}

TEST_F(theme_store, a_theme_name_that_is_not_a_regular_file_is_refused_without_blocking) {
  // No save has run in this test, so the folder has to be made before the pipe and the link are
  // put in it.
  fs::create_directories(themes_dir());
  ASSERT_EQ(::mkfifo((themes_dir() / "Pipe.korvane-theme.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", themes_dir() / "Zero.korvane-theme.json");
  for (const char* name : {"Pipe.korvane-theme.json", "Zero.korvane-theme.json"}) {
    SCOPED_TRACE(name);
    const auto answers = in_child([&]() -> std::string {
      // The limit is 2 GiB of address space. Reading /dev/zero has no end, so a load that tried it
      // would run into the limit instead of using up the machine's memory. The call stands inside
      // the function because setrlimit binds the process that makes it.
      const rlimit memory{std::uint64_t{1} << 31, std::uint64_t{1} << 31};
      ::setrlimit(RLIMIT_AS, &memory);
      // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
      // does here, so the refusal has to come without such a wait.
      const auto loaded = load(name);
      const auto saved = save(name, "{}");
      return (loaded ? std::string("loaded") : loaded.error()) + " | " + (saved ? "saved" : saved.error());
    });
    EXPECT_EQ(answers, "Not a regular file | Not a regular file");
  }
  // The refused save must leave both entries as they were; a save that renamed a new file over
  // them would turn them into regular files.
  EXPECT_TRUE(fs::is_fifo(themes_dir() / "Pipe.korvane-theme.json"));
  EXPECT_TRUE(fs::is_symlink(themes_dir() / "Zero.korvane-theme.json"));
}

TEST_F(theme_store, a_theme_file_beyond_its_bound_is_refused_on_load) {
  // Two quotes and 1,048,574 letters make exactly 1,048,576 bytes, the largest size that is kept.
  const std::string largest_kept = "\"" + std::string(1024 * 1024 - 2, 'a') + "\"";
  put_file(themes_dir() / "Big.korvane-theme.json", largest_kept);
  EXPECT_EQ(load("Big.korvane-theme.json").value_or(json()), largest_kept);
  // A trailing space keeps the JSON well formed, so size is the one reason left to refuse it.
  // Writing the file directly tests the bound of the load and not that of the save.
  put_file(themes_dir() / "Big.korvane-theme.json", largest_kept + " ");
  const auto loaded = load("Big.korvane-theme.json");
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), "File too large to open (more than 1 MiB)");
}

TEST_F(theme_store, one_bound_holds_for_load_import_save_and_export) {
  const std::string largest_kept = "\"" + std::string(1024 * 1024 - 2, 'a') + "\"";
  const std::string one_byte_more = largest_kept + " ";
  const std::string stored_name = "Big.korvane-theme.json";
  const fs::path stored = themes_dir() / stored_name;
  const fs::path chosen = root() / "chosen.json";
  const struct {
    const char* way;
    // The functions capture the paths and the name above by reference, so the table must not
    // outlive this test body.
    std::function<korvane::shell::command_result(const std::string&)> cross;
    std::optional<fs::path> written; ///< the file the way writes, which a refusal leaves as it was
  } ways[] = {
      {"load",
       [&](const std::string& content) {
         put_file(stored, content);
         return load(stored_name);
       },
       std::nullopt},
      {"import",
       [&](const std::string& content) {
         // The import leaves "chosen.json" one byte too large. The export further down uses the
         // same file, and its first, accepted content replaces that.
         put_file(chosen, content);
         return run("import_theme_file", json{{"path", chosen.string()}});
       },
       std::nullopt},
      {"save", [&](const std::string& content) { return save(stored_name, content); }, stored},
      {"export",
       [&](const std::string& content) {
         return run("export_theme_file", json{{"path", chosen.string()}, {"content", content}});
       },
       chosen},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    const auto kept = way.cross(largest_kept);
    ASSERT_TRUE(kept.has_value()) << kept.error();
    // The order matters: the accepted content is already in the file when the larger one is
    // refused, so the check below can tell an untouched file from one cut short or overwritten.
    const auto refused = way.cross(one_byte_more);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "File too large to open (more than 1 MiB)");
    if (way.written) {
      EXPECT_EQ(file_bytes(*way.written), largest_kept);
    }
  }
}

TEST_F(theme_store, an_export_refuses_malformed_json_and_an_import_reads_a_file_as_stored) {
  const fs::path chosen = root() / "chosen.json";
  const auto exported = run("export_theme_file", json{{"path", chosen.string()}, {"content", "{"}});
  ASSERT_FALSE(exported.has_value());
  EXPECT_TRUE(exported.error().starts_with("Invalid theme JSON: ")) << exported.error();
  // The content is checked before the file is made, so a refused export leaves no empty file at
  // the chosen place.
  EXPECT_FALSE(fs::exists(chosen));
  // The byte order mark, the non-ASCII name and the final line break must all survive the way out
  // and back in.
  const std::string content = "\xEF\xBB\xBF{\"name\": \"\xE6\xB5\xB7\"}\n";
  ASSERT_TRUE(run("export_theme_file", json{{"path", chosen.string()}, {"content", content}}).has_value());
  EXPECT_EQ(file_bytes(chosen), content);
  EXPECT_EQ(run("import_theme_file", json{{"path", chosen.string()}}).value_or(json()), content);
  // E9 opens a three-byte character in UTF-8, and the quote after it cannot continue one.
  put_file(chosen, "{\"name\":\"caf\xE9\"}");
  const auto not_utf8 = run("import_theme_file", json{{"path", chosen.string()}});
  ASSERT_FALSE(not_utf8.has_value());
  EXPECT_EQ(not_utf8.error(), "stream did not contain valid UTF-8");
}

TEST_F(theme_store, one_leading_byte_order_mark_is_accepted_as_the_settings_file_accepts_it) {
  const std::string with_mark = "\xEF\xBB\xBF{\"version\":1}";
  ASSERT_TRUE(save("Marked.korvane-theme.json", with_mark).has_value());
  // The mark is passed over for the JSON check but stays in the stored file.
  EXPECT_EQ(file_bytes(themes_dir() / "Marked.korvane-theme.json"), with_mark);
  // This content starts with two marks. One is passed over, and the second is then no valid start
  // of a JSON value.
  const auto twice = save("Twice.korvane-theme.json", "\xEF\xBB\xBF" + with_mark);
  ASSERT_FALSE(twice.has_value());
  EXPECT_TRUE(twice.error().starts_with("Invalid theme JSON: ")) << twice.error();
  EXPECT_FALSE(fs::exists(themes_dir() / "Twice.korvane-theme.json"));
}

TEST_F(theme_store, saving_again_replaces_the_content) {
  ASSERT_TRUE(save("Mine.korvane-theme.json", R"({"v":1})").has_value());
  ASSERT_TRUE(save("Mine.korvane-theme.json", R"({"v":2})").has_value());
  EXPECT_EQ(file_bytes(themes_dir() / "Mine.korvane-theme.json"), R"({"v":2})");
  // The second save replaces the file under the same name, so the list still holds one entry.
  EXPECT_EQ(list(), json({"Mine.korvane-theme.json"}));
}

TEST_F(theme_store, missing_files_load_with_the_system_text_and_delete_as_success) {
  const auto loaded = load("Gone.korvane-theme.json");
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), "No such file or directory (os error 2)");
  // Deleting a file that is already gone counts as done, unlike loading it.
  EXPECT_TRUE(remove("Gone.korvane-theme.json").has_value());
  EXPECT_FALSE(fs::exists(themes_dir())) << "delete does not create the folder";
}

TEST_F(theme_store, a_theme_file_that_is_not_utf8_is_refused_on_load) {
  // The file is written past the save command, as one changed by another program would be, so the
  // load has to check the encoding itself.
  put_file(themes_dir() / "Old.korvane-theme.json", "{\"name\":\"caf\xE9\"}");
  const auto loaded = load("Old.korvane-theme.json");
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), "stream did not contain valid UTF-8");
}

TEST_F(theme_store, store_failures_answer_the_system_text) {
  // The folder carries a theme's name and is not empty, so a delete that removed whole trees would
  // be noticed by the last check.
  fs::create_directories(themes_dir() / "Folder.korvane-theme.json" / "inner");
  const auto saved = save("Folder.korvane-theme.json", "{}");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
  const auto removed = remove("Folder.korvane-theme.json");
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error(), "Is a directory (os error 21)");
  // Neither the failed save nor the failed delete may touch what is inside the folder.
  EXPECT_TRUE(fs::is_directory(themes_dir() / "Folder.korvane-theme.json" / "inner"));
}

} // namespace
