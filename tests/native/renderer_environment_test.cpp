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

constexpr const char* dmabuf = "WEBKIT_DISABLE_DMABUF_RENDERER";
constexpr const char* render_node = "WEBKIT_WEB_RENDER_DEVICE_FILE";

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

std::string value_in(gchar** environment, const char* variable) {
  const char* value = g_environ_getenv(environment, variable);
  return value != nullptr ? value : "(unset)";
}

TEST(renderer_environment, our_own_switches_stay_with_our_web_process) {
  in_child([] {
    unsetenv(dmabuf);
    unsetenv(render_node);
    disable_dmabuf_renderer_for_our_web_process();
    EXPECT_STREQ(getenv(dmabuf), "1");
    EXPECT_TRUE(std::string(getenv(render_node)).starts_with("/dev/dri/renderD")) << getenv(render_node);
    gchar** environment = environment_for_other_programs();
    EXPECT_EQ(value_in(environment, dmabuf), "(unset)");
    EXPECT_EQ(value_in(environment, render_node), "(unset)");
    g_strfreev(environment);
  });
}

TEST(renderer_environment, a_value_the_user_set_is_theirs_and_passed_on) {
  // Each switch on its own: the one the user set is kept, the other is still ours.
  for (const auto* users : {dmabuf, render_node}) {
    in_child([users] {
      unsetenv(dmabuf);
      unsetenv(render_node);
      setenv(users, "0", 1);
      disable_dmabuf_renderer_for_our_web_process();
      EXPECT_STREQ(getenv(users), "0");
      gchar** environment = environment_for_other_programs();
      EXPECT_EQ(value_in(environment, users), "0");
      EXPECT_EQ(value_in(environment, users == dmabuf ? render_node : dmabuf), "(unset)");
      g_strfreev(environment);
    });
  }
}

} // namespace
