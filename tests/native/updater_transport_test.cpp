#include <gtest/gtest.h>

#include "updater/transport.hpp"

namespace korvane::updater {
namespace {

struct address_case {
  const char* url;
  bool allowed;
};

class fetch_address : public ::testing::TestWithParam<address_case> {};

TEST_P(fetch_address, https_anywhere_and_plain_http_only_on_loopback) {
  const auto checked = check_fetch_address(GetParam().url);
  EXPECT_EQ(checked.has_value(), GetParam().allowed) << GetParam().url;
  if (!checked) {
    EXPECT_NE(checked.error().find(GetParam().url), std::string::npos) << checked.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    cases, fetch_address,
    ::testing::Values(
        address_case{"https://updates.korvane.app/latest.json", true},
        address_case{"HTTPS://updates.korvane.app/latest.json", true}, address_case{"https://192.0.2.7:8443/pkg", true},
        address_case{"http://127.0.0.1:8080/latest.json", true}, address_case{"http://127.45.3.9/latest.json", true},
        address_case{"http://localhost:4000/latest.json", true}, address_case{"http://LOCALHOST/latest.json", true},
        address_case{"http://[::1]:9000/latest.json", true}, address_case{"http://user@127.0.0.1/latest.json", true},
        address_case{"http://updates.korvane.app/latest.json", false},
        address_case{"http://127.0.0.1.evil.example/latest.json", false},
        address_case{"http://128.0.0.1/latest.json", false}, address_case{"http://127.0.0.256/latest.json", false},
        address_case{"http://localhost.evil.example/latest.json", false},
        address_case{"http://127.0.0.1@evil.example/latest.json", false},
        address_case{"http://[::2]/latest.json", false}, address_case{"http://10.0.0.1/latest.json", false},
        address_case{"ftp://127.0.0.1/latest.json", false}, address_case{"file:///tmp/latest.json", false},
        address_case{"latest.json", false}));

} // namespace
} // namespace korvane::updater
