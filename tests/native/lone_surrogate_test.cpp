// Half a surrogate pair in the editor (a script or an input method can leave one):
// the host's copy holds U+FFFD in its place, follows every later change, and every
// save goes on. The page's calls are read from objects of a real JavaScriptCore
// context, as the bridge reads them.
#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include "commands_test_support.hpp"
#include "shell/gtk/jsc_command_args.hpp"

namespace {

using korvane::shell::gtk::adopt;
using korvane::shell::gtk::gobject_ptr;
using korvane::shell::gtk::jsc_command_args;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using nlohmann::json;

class lone_surrogate : public command_test {
protected:
  /// Calls `name` with the posted arguments object `args`, a JavaScript expression.
  json page_call(const char* name, const std::string& args) {
    auto value = adopt(jsc_context_evaluate(context_.get(), args.c_str(), -1));
    const jsc_command_args decoded(name, value.get());
    auto answer = handler_(name, decoded);
    if (!answer) {
      ADD_FAILURE() << name << " was not handled";
      return "not handled";
    }
    EXPECT_TRUE(answer->has_value()) << name << ": " << answer->error();
    return answer->value_or(json("failed"));
  }

  json save(const std::filesystem::path& path, int version) {
    return page_call("save_document", "({ path: " + json(path.string()).dump() + ", version: " +
                                          std::to_string(version) + ", encoding: 'UTF-8', lineEnding: 'LF' })");
  }

private:
  gobject_ptr<JSCContext> context_ = adopt(jsc_context_new());
  korvane::shell::command_handler handler_ = korvane::commands::command_handler(
      korvane::testing_support::app_identifier, std::nullopt, nullptr, korvane::commands::event_sink());
};

TEST_F(lone_surrogate, typed_in_a_change_it_is_saved_as_a_replacement_character_and_later_changes_follow) {
  const auto path = root() / "emoji.txt";
  ASSERT_EQ(page_call("replace_document", "({ version: 1, text: 'ab', path: null, encoding: 'UTF-8', lineEnding: "
                                          "'LF', dirty: true })"),
            json(nullptr));
  // Half an emoji typed between the two letters, then a letter after it.
  ASSERT_EQ(page_call("change_document", "({ base: 1, version: 2, changes: [1, [0, '\\uD83D'], 1], cursor: 2 })"),
            json(nullptr));
  ASSERT_EQ(page_call("change_document", "({ base: 2, version: 3, changes: [2, [0, 'c'], 1], cursor: 3 })"),
            json(nullptr));
  ASSERT_EQ(save(path, 3), json(nullptr));
  EXPECT_EQ(file_bytes(path), "a\xEF\xBF\xBD"
                              "cb");
}

TEST_F(lone_surrogate, in_the_whole_text_it_is_saved_as_a_replacement_character) {
  const auto path = root() / "whole.txt";
  ASSERT_EQ(page_call("replace_document", "({ version: 4, text: 'x\\uDE00y\\uD83D', path: null, encoding: "
                                          "'UTF-8', lineEnding: 'LF', dirty: true })"),
            json(nullptr));
  ASSERT_EQ(page_call("change_document", "({ base: 4, version: 5, changes: [4, [0, '!']], cursor: 5 })"),
            json(nullptr));
  ASSERT_EQ(save(path, 5), json(nullptr));
  EXPECT_EQ(file_bytes(path), "x\xEF\xBF\xBDy\xEF\xBF\xBD!");
}

} // namespace
