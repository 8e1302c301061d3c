// Two saves of one file at the same moment (two windows, or another program): the
// identity is looked at again at the last moment before the file changes, once the
// slow part of the save is done, so that the later save is told of the earlier one
// instead of writing over it. The other save is made by the test at that moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "commands/command_table.hpp"
#include "commands/document_watch.hpp"
#include "commands/file_commands.hpp"
#include "commands_test_support.hpp"
#include "files/file_identity.hpp"
#include "files/file_system.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::files::identity_of;
using korvane::testing_support::app_identifier;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::json_command_args;
using korvane::testing_support::put_file;
using nlohmann::json;

constexpr const char* old_text = "the text both windows read\n";
constexpr const char* our_text = "our window's text, a little longer\n";
constexpr const char* their_text = "the other window's text\n";

/// Another program's save: a new file renamed over the path, as editors write.
void replace_by_rename(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.string() + ".theirs";
  put_file(temporary, text);
  fs::rename(temporary, path);
}

/// The files in `folder` other than `except`, with their contents.
std::vector<std::pair<std::string, std::string>> others_in(const fs::path& folder,
                                                           const std::vector<fs::path>& except) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && std::find(except.begin(), except.end(), entry.path()) == except.end()) {
      found.emplace_back(entry.path().filename().string(), file_bytes(entry.path()).value_or("?"));
    }
  }
  return found;
}

struct race_case {
  const char* name;
  /// A second name for the file, which makes the save write in place.
  bool hard_linked;
  /// What lies beside the file when the check is made: the new text in a temporary
  /// (a rename), or the old content kept (in place), both flushed already.
  const char* ready_beside;
};

void PrintTo(const race_case& param, std::ostream* out) {
  *out << param.name;
}

const race_case race_cases[] = {
    {"replaced_by_rename", false, our_text},
    {"written_in_place", true, old_text},
};

class save_at_the_same_moment : public command_test, public testing::WithParamInterface<race_case> {
protected:
  void SetUp() override {
    command_test::SetUp();
    folder_ = root() / "documents";
    path_ = folder_ / "shared.txt";
    put_file(path_, old_text);
    if (GetParam().hard_linked) {
      fs::create_hard_link(path_, folder_ / "second name.txt");
    }
  }

  /// The files beside the document other than its own names.
  std::vector<std::pair<std::string, std::string>> beside() const {
    return others_in(folder_, {path_, folder_ / "second name.txt"});
  }

  fs::path folder_;
  fs::path path_;
};

TEST_P(save_at_the_same_moment, the_check_comes_last_and_a_no_leaves_the_other_save_in_place) {
  const auto read = identity_of(path_);
  std::vector<std::pair<std::string, std::string>> ready;
  const auto written = korvane::files::write_file_checked(path_, our_text, cache_dir(), [&] {
    ready = beside();
    replace_by_rename(path_, their_text);
    return identity_of(path_) == read;
  });

  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_FALSE(written->written);
  ASSERT_EQ(ready.size(), 1U) << "the slow part of the save is done before the check";
  EXPECT_EQ(ready.front().second, GetParam().ready_beside);
  EXPECT_EQ(file_bytes(path_), their_text);
  EXPECT_TRUE(beside().empty()) << "a stopped save leaves nothing beside the file";
  if (GetParam().hard_linked) {
    EXPECT_EQ(file_bytes(folder_ / "second name.txt"), old_text) << "the file the save had open is untouched";
  }
}

TEST_P(save_at_the_same_moment, a_yes_writes_and_answers_the_identity_of_what_was_written) {
  const auto written = korvane::files::write_file_checked(path_, our_text, cache_dir(), [] { return true; });
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_TRUE(written->written);
  EXPECT_EQ(file_bytes(path_), our_text);
  EXPECT_EQ(written->identity, identity_of(path_));
}

INSTANTIATE_TEST_SUITE_P(save_race, save_at_the_same_moment, testing::ValuesIn(race_cases),
                         [](const testing::TestParamInfo<race_case>& param_info) {
                           return std::string(param_info.param.name);
                         });

/// One window: its own copy of the document and its own watch, as each process has.
struct window {
  std::shared_ptr<korvane::commands::document_watch> watch = std::make_shared<korvane::commands::document_watch>();
  korvane::shell::command_handler handler =
      korvane::commands::command_handler(app_identifier, korvane::commands::start_file(std::nullopt),
                                         std::make_shared<korvane::commands::host_document>(), watch);

  json run(const char* name, json args) const {
    const json_command_args decoded{name, std::move(args)};
    auto answer = handler(name, decoded).value();
    EXPECT_TRUE(answer.has_value()) << name << ": " << answer.error();
    return answer.value_or(json("failed"));
  }

  /// Opens `path` as the page does: read, adopted, watched.
  void open(const fs::path& path) const {
    const json opened = run("open_document", {{"path", path.string()}});
    ASSERT_EQ(run("adopt_document", {{"document", opened.at("document")},
                                     {"version", 1},
                                     {"path", path.string()},
                                     {"encoding", "UTF-8"},
                                     {"lineEnding", "LF"}}),
              json(nullptr));
    ASSERT_EQ(run("watch_document", {{"path", path.string()}}), json(nullptr));
  }

  /// The user typed `text` over the whole document.
  void type(const std::string& text) const {
    ASSERT_EQ(run("replace_document", {{"version", 2},
                                       {"text", text},
                                       {"path", nullptr},
                                       {"encoding", "UTF-8"},
                                       {"lineEnding", "LF"},
                                       {"dirty", true}}),
              json(nullptr));
  }

  json save(const fs::path& path) const {
    return run("save_document", {{"path", path.string()}, {"version", 2}, {"encoding", "UTF-8"}, {"lineEnding", "LF"}});
  }
};

class two_windows : public command_test {};

TEST_F(two_windows, the_window_whose_save_comes_second_is_asked_and_the_first_ones_text_stays) {
  const fs::path path = root() / "shared.txt";
  put_file(path, old_text);
  const window first;
  const window second;
  first.open(path);
  second.open(path);
  first.type(our_text);
  second.type(their_text);

  // The first window's save has checked the file and written its text; the second
  // window's whole save happens before the first one's rename.
  auto pass = first.watch->begin_save(path.string(), false);
  ASSERT_TRUE(pass.has_value());
  json second_saved;
  const auto written = korvane::commands::write_document_bytes(app_identifier, path.string(), our_text, [&] {
    second_saved = second.save(path);
    return pass->unchanged();
  });
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(second_saved, json(nullptr));
  EXPECT_FALSE(written->written);
  EXPECT_EQ(file_bytes(path), their_text);

  // The first window's save now gets the question; the second window's next save does not.
  EXPECT_EQ(first.save(path), (json{{"changedOnDisk", true}}));
  EXPECT_EQ(second.save(path), json(nullptr));
  EXPECT_EQ(file_bytes(path), their_text);
}

} // namespace
