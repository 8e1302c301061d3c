#pragma once
// Helpers for the updater tests: a temporary folder, whole-file reads and writes,
// and key pairs and signatures made by the real minisign tool inside the run, so
// that no private key is ever stored in the repository.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

namespace korvane::test {

/// A folder removed with everything in it when the test ends.
class temp_folder {
public:
  temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-updater-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  ~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  const auto text = read_text(path);
  return {text.begin(), text.end()};
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

/// The text in standard base64, as the manifest and the key setting carry files.
inline std::string base64(const std::string& text) {
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.find('\0'));
  return out;
}

inline std::string shell_quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

/// Makes a password-less key pair `<name>.pub` / `<name>.key` in `folder`.
inline void make_key_pair(const std::filesystem::path& folder, const std::string& name) {
  const auto command = "minisign -G -W -f -p " + shell_quoted(folder / (name + ".pub")) + " -s " +
                       shell_quoted(folder / (name + ".key")) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

/// Signs `file` with the key `<name>.key`, prehashed or (legacy) over the whole
/// file, with `trusted_comment` (none: minisign's own, a timestamp and the file
/// name), and answers the .minisig text.
inline std::string sign(const std::filesystem::path& folder, const std::string& name, const std::filesystem::path& file,
                        bool legacy, const std::optional<std::string>& trusted_comment = "korvane test release") {
  const std::filesystem::path signature = file.string() + ".minisig";
  const auto command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                       shell_quoted(folder / (name + ".key")) + " -m " + shell_quoted(file) + " -x " +
                       shell_quoted(signature) + (trusted_comment ? " -t " + shell_quoted(*trusted_comment) : "") +
                       " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return read_text(signature);
}

} // namespace korvane::test
