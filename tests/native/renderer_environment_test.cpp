// The renderer switches we set for our own processes do not reach the programs
// we start; a value the user set does.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "shell/gtk/renderer_environment.hpp"

namespace {

using namespace korvane::shell::gtk;

constexpr const char* dmabuf = "WEBKIT_DISABLE_DMABUF_RENDERER";
constexpr const char* render_node = "WEBKIT_WEB_RENDER_DEVICE_FILE";
constexpr const char* gdk_gl = "GDK_GL";
constexpr std::array switches{dmabuf, render_node, gdk_gl};

void unset_every_switch() {
  for (const auto* name : switches) {
    unsetenv(name);
  }
}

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
    unset_every_switch();
    set_renderer_switches_for_our_processes();
    EXPECT_STREQ(getenv(dmabuf), "1");
    EXPECT_TRUE(std::string(getenv(render_node)).starts_with("/dev/dri/renderD")) << getenv(render_node);
    EXPECT_STREQ(getenv(gdk_gl), "disable");
    gchar** environment = environment_for_other_programs();
    for (const auto* name : switches) {
      EXPECT_EQ(value_in(environment, name), "(unset)") << name;
    }
    g_strfreev(environment);
  });
}

TEST(renderer_environment, a_value_the_user_set_is_theirs_and_passed_on) {
  // Each switch on its own: the one the user set is kept, the others are still ours.
  for (const auto* users : switches) {
    in_child([users] {
      unset_every_switch();
      setenv(users, "0", 1);
      set_renderer_switches_for_our_processes();
      EXPECT_STREQ(getenv(users), "0");
      gchar** environment = environment_for_other_programs();
      for (const auto* name : switches) {
        EXPECT_EQ(value_in(environment, name), name == users ? "0" : "(unset)") << name;
      }
      g_strfreev(environment);
    });
  }
}

} // namespace
