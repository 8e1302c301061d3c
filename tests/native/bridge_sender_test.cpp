// The bridge answers only while the window shows our own page.
#include <gtest/gtest.h>

#include <ostream>

#include "shell/gtk/bridge.hpp"

namespace {

using korvane::shell::gtk::page_is_trusted;

// Asks page_is_trusted about one address per row, handing it the list of prefixes the test body
// builds, and compares the answer with the row's `trusted`. `development_build` only decides
// whether the local server's prefix joins that list, so the same address can stand in two rows
// with opposite answers. A null `address` is a valid row too, and must be answered with false.
struct sender_case {
  const char* name;
  const char* address;
  bool development_build;
  bool trusted;
};

void PrintTo(const sender_case& param, std::ostream* out) {
  *out << param.name;
}

class bridge_sender : public testing::TestWithParam<sender_case> {};

TEST_P(bridge_sender, is_trusted_only_on_our_own_page) {
  std::vector<std::string> prefixes{"korvane://main/"};
  if (GetParam().development_build) {
    prefixes.emplace_back("http://localhost:1420/");
  }
  EXPECT_EQ(page_is_trusted(GetParam().address, prefixes), GetParam().trusted);
}

INSTANTIATE_TEST_SUITE_P(
    bridge, bridge_sender,
    testing::Values(sender_case{"our_page", "korvane://main/index.html", false, true},
                    sender_case{"our_origin", "korvane://main/", false, true},
                    sender_case{"origin_without_path", "korvane://main", false, false},
                    sender_case{"longer_host", "korvane://mainframe/index.html", false, false},
                    sender_case{"sub_domain_look_alike", "korvane://main.example/index.html", false, false},
                    sender_case{"blank", "about:blank", false, false},
                    sender_case{"srcdoc", "about:srcdoc", false, false},
                    sender_case{"web_page", "https://korvane.app/", false, false},
                    sender_case{"holds_our_address", "https://example.invalid/?korvane://main/", false, false},
                    sender_case{"no_address", nullptr, false, false},
                    sender_case{"dev_server_in_release_build", "http://localhost:1420/index.html", false, false},
                    sender_case{"dev_server_in_development_build", "http://localhost:1420/index.html", true, true},
                    sender_case{"other_port_in_development_build", "http://localhost:14200/index.html", true, false}),
    [](const testing::TestParamInfo<sender_case>& param_info) { return std::string(param_info.param.name); });

} // namespace
