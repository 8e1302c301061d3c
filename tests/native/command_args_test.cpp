// The shell's argument decoding: every way an argument can be unusable is
// rejected with a text that names the command and the key.
#include <gtest/gtest.h>

#include <ostream>

#include "json_command_args.hpp"

namespace {

using korvane::testing_support::json_command_args;
using nlohmann::json;

// Decodes small JSON values through json_command_args, which is built from a command's name and
// its arguments and has one reader for each kind of value. A reader gives back either the value or
// an error text, so the tests ask has_value first and read the error only after a refusal. Tables
// drive the refused strings and the integers, while plain tests cover optional strings, objects
// and arrays.
struct bad_argument {
  const char* name;
  json args;
};

// GoogleTest finds this through the parameter's namespace, so it has to stay beside the struct;
// failures then show the row's name.
void PrintTo(const bad_argument& param, std::ostream* out) {
  *out << param.name;
}

class rejected_argument : public testing::TestWithParam<bad_argument> {};

TEST_P(rejected_argument, names_the_command_and_the_key) {
  const json_command_args args("read_file", GetParam().args);
  const auto value = args.string("path");
  // An ASSERT rather than an EXPECT, because the lines below read the error, which is there only
  // when no value was decoded.
  ASSERT_FALSE(value.has_value());
  EXPECT_NE(value.error().find("read_file"), std::string::npos) << value.error();
  EXPECT_NE(value.error().find("path"), std::string::npos) << value.error();
}

// The last row passes an array as the whole arguments, so there is no key to look up, yet the
// error must still name "path".
INSTANTIATE_TEST_SUITE_P(shell_arguments, rejected_argument,
                         testing::Values(bad_argument{"missing", json::object()},
                                         bad_argument{"null", json{{"path", nullptr}}},
                                         bad_argument{"number", json{{"path", 3}}},
                                         bad_argument{"array", json{{"path", json::array({"a"})}}},
                                         bad_argument{"not_an_object", json::array()}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(shell_arguments, reads_a_string_and_ignores_unused_keys) {
  const json_command_args args("read_file", json{{"path", "/tmp/a b"}, {"extra", 1}});
  EXPECT_EQ(args.string("path").value(), "/tmp/a b");
}

// The result has two layers: the outer one says whether the argument was acceptable, the inner one
// whether a string was given. Absent and null fill the outer layer and leave the inner one empty;
// the number 1 fails the outer one.
TEST(shell_arguments, optional_string_is_empty_when_absent_or_null_and_rejects_other_types) {
  EXPECT_FALSE(json_command_args("x", json::object()).optional_string("name").value().has_value());
  EXPECT_FALSE(json_command_args("x", json{{"name", nullptr}}).optional_string("name").value().has_value());
  EXPECT_EQ(json_command_args("x", json{{"name", "a"}}).optional_string("name").value(), "a");
  EXPECT_FALSE(json_command_args("x", json{{"name", 1}}).optional_string("name").has_value());
}

TEST(shell_arguments, object_and_array_check_their_kind) {
  const json_command_args args("save_settings", json{{"settings", json::object()}, {"list", json::array()}});
  EXPECT_TRUE(args.object("settings").has_value());
  EXPECT_FALSE(args.object("list").has_value());
  EXPECT_TRUE(args.array("list").has_value());
  EXPECT_FALSE(args.array("settings").has_value());
}

struct integer_case {
  const char* name;
  json value;
  bool accepted;
};

void PrintTo(const integer_case& param, std::ostream* out) {
  *out << param.name;
}

class integer_argument : public testing::TestWithParam<integer_case> {};

TEST_P(integer_argument, takes_only_whole_numbers_that_a_double_holds_exactly) {
  const auto value = json_command_args("shell:process.exit", json{{"code", GetParam().value}}).integer("code");
  EXPECT_EQ(value.has_value(), GetParam().accepted);
  if (value) {
    EXPECT_EQ(*value, GetParam().value.get<std::int64_t>());
  } else {
    EXPECT_NE(value.error().find("`code`"), std::string::npos) << value.error();
  }
}

// 255.0 is stored as a double but has no fraction, so it is taken and must equal 255. 1e300 is
// whole as well, and is refused for its size: it lies far beyond what 64 bits can hold.
INSTANTIATE_TEST_SUITE_P(shell_arguments, integer_argument,
                         testing::Values(integer_case{"zero", 0, true}, integer_case{"negative", -3, true},
                                         integer_case{"whole_double", 255.0, true},
                                         integer_case{"two_to_the_53", 9007199254740992LL, true},
                                         integer_case{"fraction", 1.5, false},
                                         integer_case{"beyond_exact", 1e300, false}, integer_case{"text", "0", false},
                                         integer_case{"null", nullptr, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
