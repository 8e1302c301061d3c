/*
 * Checks which addresses the updater may fetch from. Each case passes one address to
 * check_fetch_address and compares whether it was accepted: HTTPS for any host, plain HTTP only
 * when the host is this machine, and no other scheme.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "updater/transport.hpp"

namespace korvane::updater {
namespace {

// An address and whether fetching from it is allowed.
struct address_case {
  const char* name;
  const char* url;
  bool allowed;
};

void PrintTo(const address_case& param, std::ostream* out) {
  *out << param.name;
}

class fetch_address : public ::testing::TestWithParam<address_case> {};

TEST_P(fetch_address, https_anywhere_and_plain_http_only_on_loopback) {
  const auto checked = check_fetch_address(GetParam().url);
  EXPECT_EQ(checked.has_value(), GetParam().allowed) << GetParam().url;
  if (!checked) {
    // The error must quote the whole address, so that the reader can see which one was refused.
    EXPECT_NE(checked.error().find(GetParam().url), std::string::npos) << checked.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    cases, fetch_address,
    ::testing::Values(
        address_case{"https", "https://updates.korvane.app/latest.json", true},
        address_case{"https_in_capitals", "HTTPS://updates.korvane.app/latest.json", true},
        address_case{"https_address_with_a_port", "https://192.0.2.7:8443/pkg", true},
        address_case{"http_loopback_address", "http://127.0.0.1:8080/latest.json", true},
        address_case{"http_other_loopback_address", "http://127.45.3.9/latest.json", true},
        address_case{"http_localhost", "http://localhost:4000/latest.json", true},
        address_case{"http_localhost_in_capitals", "http://LOCALHOST/latest.json", true},
        address_case{"http_ipv6_loopback", "http://[::1]:9000/latest.json", true},
        address_case{"http_loopback_with_a_user", "http://user@127.0.0.1/latest.json", true},
        address_case{"http_remote_host", "http://updates.korvane.app/latest.json", false},
        address_case{"http_loopback_address_as_a_sub_domain", "http://127.0.0.1.evil.example/latest.json", false},
        address_case{"http_address_outside_loopback", "http://128.0.0.1/latest.json", false},
        address_case{"http_address_beyond_255", "http://127.0.0.256/latest.json", false},
        address_case{"http_localhost_as_a_sub_domain", "http://localhost.evil.example/latest.json", false},
        address_case{"http_loopback_as_the_user_of_a_remote_host", "http://127.0.0.1@evil.example/latest.json", false},
        address_case{"http_ipv6_outside_loopback", "http://[::2]/latest.json", false},
        address_case{"http_private_address", "http://10.0.0.1/latest.json", false},
        address_case{"ftp_loopback", "ftp://127.0.0.1/latest.json", false},
        address_case{"file_address", "file:///tmp/latest.json", false},
        address_case{"bare_file_name", "latest.json", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

} // namespace
} // namespace korvane::updater
