// The kept text of an unsaved document: what the page loaded again after its web process
// died takes back, through the same command handler the bridge calls.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands_test_support.hpp"

namespace {

using korvane::testing_support::command_test;
using nlohmann::json;

class unsaved_text : public command_test {};

// A handler with nothing kept answers a JSON null and not an error, so the page can ask without
// first knowing whether a text was kept.
TEST_F(unsaved_text, nothing_is_kept_until_a_text_is_sent) {
  EXPECT_EQ(run("recover_unsaved_text"), json(nullptr));
}

TEST_F(unsaved_text, the_last_text_sent_is_kept_with_its_path_until_it_is_forgotten) {
  const std::string japanese = "未保存のテキスト\n";
  // There is one slot and not a list: this text is replaced by the next one and never shows up in
  // a recovery. A null path is accepted as well.
  ASSERT_TRUE(run("keep_unsaved_text", {{"path", nullptr}, {"content", "first"}}).has_value());
  ASSERT_TRUE(run("keep_unsaved_text", {{"path", "/home/u/notes.txt"}, {"content", japanese}}).has_value());

  const json expected = {{"path", "/home/u/notes.txt"}, {"content", japanese}};
  EXPECT_EQ(run("recover_unsaved_text"), expected);
  EXPECT_EQ(run("recover_unsaved_text"), expected) << "a recovery keeps the text for the next one";

  ASSERT_TRUE(run("forget_unsaved_text").has_value());
  EXPECT_EQ(run("recover_unsaved_text"), json(nullptr));
  EXPECT_TRUE(run("forget_unsaved_text").has_value()) << "forgetting nothing is no failure";
}

TEST_F(unsaved_text, an_untitled_document_comes_back_without_a_path_and_nothing_touches_the_disk) {
  ASSERT_TRUE(run("keep_unsaved_text", {{"content", ""}}).has_value());
  // A path left out comes back as null. The empty content still counts as a kept text, so the
  // answer is an object and not the null that means nothing is kept.
  EXPECT_EQ(run("recover_unsaved_text"), (json{{"path", nullptr}, {"content", ""}}));
  EXPECT_FALSE(std::filesystem::exists(config_dir()));
}

TEST_F(unsaved_text, each_handler_keeps_its_own_text) {
  ASSERT_TRUE(run("keep_unsaved_text", {{"content", "mine"}}).has_value());
  const auto other = korvane::commands::command_handler("com.korvane.other");
  const korvane::testing_support::json_command_args args{"recover_unsaved_text", json::object()};
  const auto answer = other("recover_unsaved_text", args);
  // Both layers are checked before the double dereference below: the outer value must be there,
  // and the inner one must hold a result and not an error.
  ASSERT_TRUE(answer.has_value() && answer->has_value());
  EXPECT_EQ(**answer, json(nullptr));
}

} // namespace
