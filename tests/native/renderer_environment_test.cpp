// The renderer switch we set for our own web process does not reach the programs
// we start; a value the user set does.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "shell/gtk/renderer_environment.hpp"

namespace {

using namespace korvane::shell::gtk;

constexpr const char* variable = "WEBKIT_DISABLE_DMABUF_RENDERER";

/// The switch is process-wide state, so each case runs in a child of its own.
void in_child(const std::function<void()>& body) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::string value_in(gchar** environment) {
  const char* value = g_environ_getenv(environment, variable);
  return value != nullptr ? value : "(unset)";
}

TEST(renderer_environment, our_own_switch_stays_with_our_web_process) {
  in_child([] {
    unsetenv(variable);
    disable_dmabuf_renderer_for_our_web_process();
    EXPECT_STREQ(getenv(variable), "1");
    gchar** environment = environment_for_other_programs();
    EXPECT_EQ(value_in(environment), "(unset)");
    g_strfreev(environment);
  });
}

TEST(renderer_environment, a_value_the_user_set_is_theirs_and_passed_on) {
  in_child([] {
    setenv(variable, "0", 1);
    disable_dmabuf_renderer_for_our_web_process();
    EXPECT_STREQ(getenv(variable), "0");
    gchar** environment = environment_for_other_programs();
    EXPECT_EQ(value_in(environment), "0");
    g_strfreev(environment);
  });
}

} // namespace
