// Commands run on the worker one at a time, in the order they were sent; their
// arguments are read, and their answers delivered, on the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <glib.h>
#include <jsc/jsc.h>

#include "json_command_args.hpp"
#include "shell/gtk/command_worker.hpp"
#include "shell/gtk/jsc_command_args.hpp"

namespace {

using korvane::shell::command_args;
using korvane::shell::command_result;
using korvane::shell::gtk::adopt;
using korvane::shell::gtk::command_worker;
using korvane::shell::gtk::jsc_command_args;
using korvane::testing_support::json_command_args;

/// Arguments that note the thread every read happens on.
class thread_noting_args final : public command_args {
public:
  // Keeps a reference to the caller's vector, which must therefore outlive these arguments.
  // Several argument objects may share one vector, as the test below does.
  explicit thread_noting_args(std::vector<std::thread::id>& readers) : readers_(readers) {}
  [[nodiscard]] std::string_view command() const override { return "write_file"; }
  // Answers with the key itself, so the reader can tell which key arrived, and never fails. The
  // vector is changed without a lock, which relies on the reads all happening on one thread, as
  // the test expects.
  [[nodiscard]] std::expected<std::string, std::string> string(std::string_view key) const override {
    readers_.push_back(std::this_thread::get_id());
    return std::string(key);
  }
  // The remaining reads give fixed answers and note no thread; the test's command calls only
  // `string`.
  [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view /*key*/) const override { return true; }
  [[nodiscard]] std::expected<std::int64_t, std::string> integer(std::string_view /*key*/) const override { return 0; }
  [[nodiscard]] std::expected<nlohmann::json, std::string> object(std::string_view /*key*/) const override {
    return nlohmann::json::object();
  }
  [[nodiscard]] std::expected<nlohmann::json, std::string> array(std::string_view /*key*/) const override {
    return nlohmann::json::array();
  }
  [[nodiscard]] std::expected<std::optional<std::string>, std::string>
  optional_string(std::string_view /*key*/) const override {
    return std::optional<std::string>{};
  }

private:
  std::vector<std::thread::id>& readers_;
};

// Notes the thread of every read, run and answer, then compares each with the test's own thread,
// which plays the main thread.
TEST(command_worker, runs_commands_in_order_off_the_main_thread_and_answers_on_it) {
  GMainContext* main_context = g_main_context_default();
  // Holding the default context makes this thread its owner until the release below, also between
  // iterations. The call fails if another thread already owns it.
  ASSERT_TRUE(g_main_context_acquire(main_context));
  const auto main_thread = std::this_thread::get_id();
  std::vector<std::thread::id> readers;
  std::vector<std::string> ran;
  std::vector<std::string> answered;
  std::vector<std::thread::id> runners;
  std::vector<std::thread::id> answerers;
  {
    // Declared after the vectors and inside a block of its own, so that it is destroyed while they
    // still exist and while this thread still owns the context.
    command_worker worker;
    for (const char* name : {"first", "second", "third"}) {
      // The callbacks run after this turn of the loop may have ended, so the command captures
      // `name` by value; the vectors outlive the worker and can be captured by reference.
      worker.post(
          std::make_shared<const thread_noting_args>(readers),
          [&, name](const command_args& args) -> command_worker::outcome {
            // The first command is the slowest: the later ones still wait for it.
            if (std::string_view(name) == "first") {
              // If the commands overlapped, the second and third would record themselves during
              // this pause and the order in `ran` would be wrong.
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            runners.push_back(std::this_thread::get_id());
            // Runs on the worker, but the read it asks for has to be noted on the main thread,
            // which the loop below keeps turning. The first command records "first:path": its
            // name, a colon and the echoed key.
            ran.push_back(name + std::string(":") + args.string("path").value());
            return command_result(nlohmann::json(name));
          },
          [&](command_worker::outcome result) {
            answerers.push_back(std::this_thread::get_id());
            // The first `value` opens the outcome and the second the command's own result, whose
            // JSON holds the name.
            answered.push_back(result.value().value().get<std::string>());
          });
    }
    // `answered` grows only in answers, which are delivered on this thread, so it can be tested
    // here without a lock. TRUE makes each iteration block until there is something to dispatch,
    // which avoids a busy loop.
    while (answered.size() < 3) {
      g_main_context_iteration(main_context, TRUE);
    }
  }
  g_main_context_release(main_context);

  EXPECT_EQ(ran, (std::vector<std::string>{"first:path", "second:path", "third:path"}));
  EXPECT_EQ(answered, (std::vector<std::string>{"first", "second", "third"}));
  // These loops would pass on empty vectors. The check of `ran` above rules that out, as each of
  // its three entries follows one recorded runner and one noted read.
  for (const auto id : runners) {
    EXPECT_NE(id, main_thread);
  }
  for (const auto id : readers) {
    EXPECT_EQ(id, main_thread);
  }
  for (const auto id : answerers) {
    EXPECT_EQ(id, main_thread);
  }
}

// The exception must not leave the worker's thread, where it would end the process. It has to come
// back as an answer, and running out of memory has a text of its own.
TEST(command_worker, a_command_that_throws_answers_a_plain_text) {
  GMainContext* main_context = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(main_context));
  std::optional<command_worker::outcome> answer;
  {
    command_worker worker;
    worker.post(
        std::make_shared<const json_command_args>("read_file", nlohmann::json::object()),
        [](const command_args& /*args*/) -> command_worker::outcome { throw std::bad_alloc(); },
        [&](command_worker::outcome result) { answer = std::move(result); });
    while (!answer) {
      g_main_context_iteration(main_context, TRUE);
    }
  }
  g_main_context_release(main_context);
  // A throw still fills the outcome; the failure is the error inside the command result that it
  // holds.
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(answer->value(), command_result(std::unexpected(std::string("the command failed: not enough memory"))));
}

/// What the worker's command reads as `content` from the page's posted arguments,
/// beside what the same arguments give when read on the main thread.
struct text_read {
  std::expected<std::string, std::string> on_worker;
  std::expected<std::string, std::string> on_main_thread;
};

/// How a command reads the text it takes.
using text_reader = std::function<std::expected<std::string, std::string>(const command_args&)>;

// Sends one command that reads through whatever arguments the worker hands it, then applies the
// same reader directly to the original arguments on this thread. `posted_args` is a JavaScript
// expression; its outer parentheses make the braces an object literal and not a block.
text_read read_content_both_ways(
    const char* posted_args,
    const text_reader& read_text = [](const command_args& args) { return args.string("content"); }) {
  GMainContext* main_context = g_main_context_default();
  // An EXPECT, because ASSERT macros return without a value and cannot be used in a function that
  // returns one.
  EXPECT_TRUE(g_main_context_acquire(main_context));
  auto js_context = adopt(jsc_context_new());
  // A length of -1 tells JavaScriptCore that the source ends at its null byte.
  auto value = adopt(jsc_context_evaluate(js_context.get(), posted_args, -1));
  const auto args = std::make_shared<const jsc_command_args>("write_file", value.get());
  std::optional<std::expected<std::string, std::string>> on_worker;
  {
    command_worker worker;
    worker.post(
        args,
        [&](const command_args& read) -> command_worker::outcome {
          on_worker = read_text(read);
          return command_result(nullptr);
        },
        [](command_worker::outcome /*result*/) {});
    while (!on_worker) {
      g_main_context_iteration(main_context, TRUE);
    }
  }
  g_main_context_release(main_context);
  // Reads `args` itself, after the worker is gone, for the result that the worker's reading is
  // measured against.
  return text_read{std::move(*on_worker), read_text(*args)};
}

// The samples cover multi-byte text, a surrogate pair, an embedded null character, a text over 3
// MiB, lone high and low surrogates, a number and a missing key. The doubled backslashes leave the
// escapes for JavaScript to decode.
TEST(command_worker, checks_and_copies_page_texts_on_the_worker_as_the_main_thread_would) {
  for (const char* posted : {"({ content: 'plain text' })", "({ content: '日本語 😀 a\\u0000b' })",
                             "({ content: 'x'.repeat(3 << 20) + '終' })", "({ content: 'before\\uD800after' })",
                             "({ content: '\\uDC00' })", "({ content: 3 })", "({})"}) {
    const auto read = read_content_both_ways(posted);
    // Compares errors as well as texts, so a refused text must be refused in the same words on
    // both sides.
    EXPECT_EQ(read.on_worker, read.on_main_thread) << posted;
  }
  // Agreement alone would also hold if both sides were wrong alike, so two samples are checked
  // against spelled-out results. This one is 3,145,728 letters and one three-byte character,
  // 3,145,731 bytes in all, which would reveal a cut or damaged end.
  const auto big = read_content_both_ways("({ content: 'x'.repeat(3 << 20) + '終' })");
  ASSERT_TRUE(big.on_worker.has_value());
  EXPECT_EQ(*big.on_worker, std::string(std::size_t{3} << 20, 'x') + "終");
  const auto lone = read_content_both_ways("({ content: 'before\\uD800after' })");
  EXPECT_EQ(lone.on_worker, std::unexpected(std::string("command write_file could not read its argument `content`: "
                                                        "the text holds a lone surrogate, which UTF-8 cannot store")));
}

// Unlike `string`, which refuses a lone surrogate, `editor_text` keeps the text and puts U+FFFD in
// its place. A value that is no string must still give the same result on both sides.
TEST(command_worker, reads_the_editors_text_with_each_lone_surrogate_made_a_replacement_character) {
  const text_reader editor_text = [](const command_args& args) { return args.editor_text("content"); };
  for (const char* posted : {"({ content: '日本語 😀' })", "({ content: 'before\\uD800after' })",
                             "({ content: 'x'.repeat(3 << 20) + '\\uD83D' })", "({ content: 3 })"}) {
    const auto read = read_content_both_ways(posted, editor_text);
    EXPECT_EQ(read.on_worker, read.on_main_thread) << posted;
  }
  // The literal is split because a hex escape takes every hex digit that follows: joined, the `a`
  // and `f` of "after" would become part of the last escape.
  EXPECT_EQ(read_content_both_ways("({ content: 'before\\uD800after' })", editor_text).on_worker, "before\xEF\xBF\xBD"
                                                                                                  "after");
  // The lone high surrogate is the very last unit, with nothing after it to pair with. It becomes
  // the three bytes EF BF BD behind the 3,145,728 letters.
  const auto big = read_content_both_ways("({ content: 'x'.repeat(3 << 20) + '\\uD83D' })", editor_text);
  ASSERT_TRUE(big.on_worker.has_value());
  EXPECT_EQ(*big.on_worker, std::string(std::size_t{3} << 20, 'x') + "\xEF\xBF\xBD");
}

} // namespace
