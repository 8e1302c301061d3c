/*
 * Checks signature verification and key parsing against key pairs and signatures that helpers make
 * during the run. The fixture puts a package and two key pairs into a folder shared by the tests
 * of a suite. Each parameterised case signs the package afresh, may then damage its copy of the
 * data or the signature text, and verifies with the `release` key. The other tests compare forms
 * of the key file and feed in malformed text.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>

#include "updater/minisign.hpp"
#include "updater_test_support.hpp"

namespace korvane::updater {
namespace {

using test::read_bytes;
using test::read_text;

/// One folder with two key pairs and a release file, made once for all cases.
class minisign_files : public ::testing::Test {
protected:
  // gtest calls this once for each test suite built on the fixture, so the plain tests and the
  // parameterised ones each get their own folder, one after the other.
  static void SetUpTestSuite() {
    folder_ = new test::temp_folder();
    test::make_key_pair(folder_->path(), "release");
    test::make_key_pair(folder_->path(), "other");
    std::string content = "#!/bin/sh\necho korvane 0.2.0\n";
    // 31 is odd, so i * 31 % 256 runs through all 256 byte values before it repeats, 16 times in
    // 4096 steps. The package therefore holds NULs and bytes that are not valid text.
    for (int i = 0; i < 4096; ++i) {
      content.push_back(static_cast<char>(i * 31 % 256));
    }
    test::write_text(*folder_ / "package", content);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // Fatal gtest assertions work only in functions returning void, so a key that cannot be parsed
  // is recorded as a failure and an empty key is returned.
  static public_key key(const std::string& name) {
    auto parsed = parse_public_key(read_text(*folder_ / (name + ".pub")));
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed.value_or(public_key{});
  }

  static test::temp_folder* folder_;
};

test::temp_folder* minisign_files::folder_ = nullptr;

// The change is made after signing, so the signature was right for the package before it.
enum class tamper { none, flip_file_byte, edit_trusted_comment, drop_trusted_comment_prefix };

struct signature_case {
  const char* name;
  bool legacy;
  const char* signer;
  tamper change;
  const char* error_part; ///< empty when the signature must be accepted
};

void PrintTo(const signature_case& param, std::ostream* out) {
  *out << param.name;
}

class minisign_verify : public minisign_files, public ::testing::WithParamInterface<signature_case> {};

TEST_P(minisign_verify, accepts_only_an_untouched_file_signed_by_the_trusted_key) {
  const auto& param = GetParam();
  auto data = read_bytes(*folder_ / "package");
  auto signature = test::sign(folder_->path(), param.signer, *folder_ / "package", param.legacy);
  ASSERT_TRUE(signature.starts_with("untrusted comment:")) << signature;
  if (param.change == tamper::flip_file_byte) {
    // Flips a single bit and keeps the length. The package has 29 + 4096 = 4125 bytes, so this is
    // byte 2062, inside the binary part.
    data[data.size() / 2] ^= 0x01;
  } else if (param.change == tamper::edit_trusted_comment) {
    const auto at = signature.find("korvane test release");
    ASSERT_NE(at, std::string::npos);
    // Both words have seven letters, so only the content of the comment changes and the layout of
    // the signature stays intact.
    signature.replace(at, 7, "KORVANE");
  } else if (param.change == tamper::drop_trusted_comment_prefix) {
    // The third line keeps its text but loses the words that say what it is.
    const auto at = signature.find("\ntrusted comment: ");
    ASSERT_NE(at, std::string::npos);
    // `at` is the position of the line break, so erasing from `at + 1` keeps the break and the
    // signature still has its separate lines.
    signature.erase(at + 1, std::string_view("trusted comment: ").size());
  }
  // The key is `release` whoever signed, which is what makes the case signed by `other` fail.
  const auto verified = verify(data, signature, key("release"));
  if (std::string(param.error_part).empty()) {
    ASSERT_TRUE(verified) << verified.error();
    // Success returns the trusted comment without its prefix, so the caller gets text that the
    // signature covers.
    EXPECT_EQ(*verified, "korvane test release");
  } else {
    ASSERT_FALSE(verified);
    EXPECT_NE(verified.error().find(param.error_part), std::string::npos) << verified.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    cases, minisign_verify,
    ::testing::Values(
        signature_case{"prehashed_good", false, "release", tamper::none, ""},
        signature_case{"legacy_good", true, "release", tamper::none, ""},
        signature_case{"prehashed_flipped_byte", false, "release", tamper::flip_file_byte, "does not match the file"},
        signature_case{"legacy_flipped_byte", true, "release", tamper::flip_file_byte, "does not match the file"},
        signature_case{"prehashed_edited_comment", false, "release", tamper::edit_trusted_comment, "trusted comment"},
        signature_case{"legacy_edited_comment", true, "release", tamper::edit_trusted_comment, "trusted comment"},
        signature_case{"another_key", false, "other", tamper::none, "another key"},
        signature_case{"third_line_without_the_trusted_prefix", false, "release", tamper::drop_trusted_comment_prefix,
                       "not a minisign signature"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(minisign_files, the_key_id_read_from_the_key_line_is_the_one_minisign_prints) {
  const auto text = read_text(*folder_ / "release.pub");
  const auto parsed = parse_public_key(text);
  ASSERT_TRUE(parsed) << parsed.error();
  // minisign prints the id's bytes in reverse order, as one hexadecimal number
  // without leading zeros.
  std::string printed;
  // Each byte gives two digits, high half first. An id ending in the bytes 2A 01 starts as `012A`,
  // and becomes `12A` once the leading zero is cut below.
  for (auto it = parsed->key_id.rbegin(); it != parsed->key_id.rend(); ++it) {
    const char* digits = "0123456789ABCDEF";
    printed.push_back(digits[*it >> 4]);
    printed.push_back(digits[*it & 0xF]);
  }
  // If all digits were zero, the search would return `npos`; the minimum then cuts all but the
  // last digit and leaves `0`.
  printed.erase(0, std::min(printed.find_first_not_of('0'), printed.size() - 1));
  EXPECT_NE(text.find("minisign public key " + printed), std::string::npos) << text;
}

TEST_F(minisign_files, the_base64_form_of_the_key_file_reads_as_the_same_key) {
  // The whole key file is encoded here, comment line included, and not just its key line.
  const auto from_base64 = parse_public_key_base64(test::base64(read_text(*folder_ / "release.pub")));
  ASSERT_TRUE(from_base64) << from_base64.error();
  EXPECT_EQ(from_base64->key, key("release").key);
  EXPECT_EQ(from_base64->key_id, key("release").key_id);
}

// The keys fail for different reasons: no comment line, a line that is not base64, and base64 of
// only two bytes, too short for a key. The signatures are empty, too short, or without the trusted
// comment line.
TEST(minisign_malformed, unreadable_keys_and_signatures_are_refused) {
  EXPECT_FALSE(parse_public_key("RWQ=\n"));
  EXPECT_FALSE(parse_public_key("untrusted comment: k\nnot base64!\n"));
  EXPECT_FALSE(parse_public_key("untrusted comment: k\nRWQ=\n"));
  EXPECT_FALSE(parse_public_key_base64("%%%"));
  const std::vector<std::uint8_t> data{1, 2, 3};
  const char* signatures[] = {"", "untrusted comment: s\nRUQ=\ntrusted comment: t\nAA==\n",
                              "untrusted comment: s\nRUQ=\nAA==\n"};
  for (const char* signature : signatures) {
    const auto verified = verify(data, signature, public_key{});
    EXPECT_FALSE(verified) << signature;
  }
}

// Found by fuzzing: an empty line where the key or a signature should be was passed to
// libsodium as a null buffer, which the AddressSanitizer build's UBSan reports.
TEST(minisign_malformed, an_empty_key_or_signature_line_is_refused) {
  EXPECT_FALSE(
      parse_public_key(read_text(std::filesystem::path(KORVANE_FIXTURES) / "fuzz/key-with-empty-key-line.pub")));
  const std::vector<std::uint8_t> data{1, 2, 3};
  // The comment lines are in place and only the two signature lines are empty, so the input has
  // the right number of lines.
  EXPECT_FALSE(verify(data, "untrusted comment: s\n\ntrusted comment: t\n\n", public_key{}));
}

} // namespace
} // namespace korvane::updater
