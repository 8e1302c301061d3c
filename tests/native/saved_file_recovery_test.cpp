// A saved document named again for a page loaded after its web process died: the file,
// its encoding and the cursor, and nothing while the document is untitled or unsaved.
#include <gtest/gtest.h>

#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::command_test;
using korvane::testing_support::put_file;
using nlohmann::json;

// Each command goes through run, so the tests see the same JSON answers as the page.
class saved_file_recovery : public command_test {
protected:
  /// The command's answer; a failure fails the test.
  json answer(std::string_view name, const json& args = json::object()) {
    auto result = run(name, args);
    EXPECT_TRUE(result.has_value()) << name << ": " << result.error();
    // A failed command gives json(), which equals nullptr and would satisfy the null comparisons
    // below; the expectation above is what fails the test.
    return result ? *result : json();
  }
};

TEST_F(saved_file_recovery, names_the_file_as_opened_or_saved_and_nothing_while_untitled_or_unsaved) {
  EXPECT_EQ(answer("recover_saved_file"), nullptr) << "nothing was opened yet";
  ASSERT_EQ(answer("replace_document", {{"version", 1},
                                        {"text", "typed"},
                                        {"path", nullptr},
                                        {"encoding", "UTF-8"},
                                        {"lineEnding", "LF"},
                                        {"dirty", false}}),
            nullptr);
  // The document was sent as not dirty, so the missing path alone is the reason for the null.
  EXPECT_EQ(answer("recover_saved_file"), nullptr) << "an untitled document has no file";

  const fs::path file = root() / "notes.txt";
  // The byte E9 is é in Windows-1252 and not valid UTF-8 here, so the encoding matters for reading
  // this file again.
  put_file(file, "caf\xe9 latin");
  const auto opened = answer("open_document", {{"path", file.string()}, {"encoding", "Windows-1252"}});
  ASSERT_EQ(answer("adopt_document", {{"document", opened["document"]},
                                      {"version", 2},
                                      {"path", file.string()},
                                      {"encoding", "Windows-1252"},
                                      {"lineEnding", "LF"}}),
            nullptr);
  // No cursor has been reported since the document was adopted, hence 0.
  EXPECT_EQ(answer("recover_saved_file"), (json{{"path", file.string()}, {"encoding", "Windows-1252"}, {"cursor", 0}}));

  // The change inserts four characters before the ten that are kept, which leaves the cursor at 4.
  ASSERT_EQ(answer("change_document",
                   {{"base", 2}, {"version", 3}, {"changes", json::parse(R"([[0, "new "], 10])")}, {"cursor", 4}}),
            nullptr);
  EXPECT_EQ(answer("recover_saved_file"), nullptr) << "unsaved text is recover_document's";

  ASSERT_EQ(
      answer("save_document", {{"path", file.string()}, {"version", 3}, {"encoding", "UTF-8"}, {"lineEnding", "LF"}}),
      nullptr);
  // The encoding is now that of the save, not the one used for opening, and the cursor outlives
  // the save.
  EXPECT_EQ(answer("recover_saved_file"), (json{{"path", file.string()}, {"encoding", "UTF-8"}, {"cursor", 4}}));
}

} // namespace
