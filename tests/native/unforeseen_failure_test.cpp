// A failure nobody foresaw reaches the page as a plain text, never as a crash.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "shell/command.hpp"

namespace {

using korvane::shell::unforeseen_failure_text;

TEST(unforeseen_failure, names_no_internals_and_tells_a_lack_of_memory_apart) {
  EXPECT_EQ(unforeseen_failure_text(std::make_exception_ptr(std::bad_alloc())),
            "the command failed: not enough memory");
  EXPECT_EQ(unforeseen_failure_text(std::make_exception_ptr(std::runtime_error("/home/me/secret.txt: basic_string"))),
            "the command failed unexpectedly");
  EXPECT_EQ(unforeseen_failure_text(std::make_exception_ptr(42)), "the command failed unexpectedly");
}

} // namespace
