/*
 * Checks a signed package, then swaps it in for an executable through a sibling file and a rename.
 * The signature and the release are settled before the disk is touched, and each later step
 * returns on its first error. Until the rename has succeeded, the destructor of the temporary file
 * undoes the work on each of those returns.
 */
#include "updater/install.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::updater {
namespace {

// Callers pass errno as an argument, so it is read before the string work here or a destructor's
// system calls can change it.
std::string os_error(std::string_view what, int code) {
  return std::string(what) + ": " + std::strerror(code) + " (os error " + std::to_string(code) + ")";
}

/// Closes the descriptor and removes the temporary file unless it was renamed into place.
class temporary_file {
public:
  // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  // When it fails, the descriptor stays -1, which the caller has to test.
  explicit temporary_file(std::string path_template) : path_(std::move(path_template)) {
    std::vector<char> buffer(path_.begin(), path_.end());
    buffer.push_back('\0');
    fd_ = ::mkstemp(buffer.data());
    if (fd_ >= 0) {
      path_.assign(buffer.data());
    }
  }
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;
  ~temporary_file() {
    close();
    if (!kept_) {
      ::unlink(path_.c_str());
    }
  }

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // The descriptor is forgotten even when closing fails, so the destructor's second call does
  // nothing and cannot close a number that was reused since.
  int close() {
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }
  void keep() { kept_ = true; }

private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// One write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at the
// remaining 6. On false, errno still holds the reason.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

/// A signature proves who made the bytes, not which release they are: without this
/// check a feed could offer any old or foreign package its maker once signed.
std::expected<void, std::string> check_release(std::span<const std::uint8_t> package, std::string_view signature_text,
                                               const public_key& key, const release_identity& release) {
  auto comment = verify(package, signature_text, key);
  if (!comment) {
    return std::unexpected(comment.error());
  }
  if (const auto expected = release_comment(release); *comment != expected) {
    return std::unexpected("it is signed as \"" + *comment + "\", not as \"" + expected + "\"");
  }
  return {};
}

} // namespace

std::string release_comment(const release_identity& release) {
  return std::string(release.product) + " " + std::string(release.version) + " " + std::string(release.platform);
}

std::expected<void, std::string> install_package(const std::filesystem::path& target,
                                                 std::span<const std::uint8_t> package, std::string_view signature_text,
                                                 const public_key& key, const release_identity& release) {
  if (auto checked = check_release(package, signature_text, key, release); !checked) {
    return std::unexpected("the update package was rejected: " + checked.error());
  }
  std::error_code error;
  // Renaming over a symbolic link would replace the link itself. The resolved path also puts the
  // temporary file beside the real one, as rename cannot cross file systems.
  const auto real = std::filesystem::canonical(target, error);
  if (error) {
    return std::unexpected(os_error("cannot find the executable to replace", error.value()));
  }
  struct stat info {};
  if (::stat(real.c_str(), &info) != 0) {
    return std::unexpected(os_error("cannot read the executable's permissions", errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected("cannot replace \"" + real.string() + "\": it is not a regular file");
  }
  temporary_file temp(real.string() + ".update-XXXXXX");
  if (temp.fd() < 0) {
    return std::unexpected(os_error("cannot create the update file", errno));
  }
  if (!write_all(temp.fd(), package)) {
    return std::unexpected(os_error("cannot write the update file", errno));
  }
  // mkstemp creates the file as 0600, which could not be executed. The mask drops the file type
  // bits: 0100755 becomes 0755.
  if (::fchmod(temp.fd(), info.st_mode & 07777) != 0) {
    return std::unexpected(os_error("cannot set the update file's permissions", errno));
  }
  // The data must reach the disk before the rename, or a crash could leave the executable's name
  // on an incomplete file.
  if (::fsync(temp.fd()) != 0) {
    return std::unexpected(os_error("cannot flush the update file", errno));
  }
  // Closing can still report a write error, which the destructor would ignore, so it happens here
  // while the target is untouched.
  if (temp.close() != 0) {
    return std::unexpected(os_error("cannot close the update file", errno));
  }
  if (::rename(temp.path().c_str(), real.c_str()) != 0) {
    return std::unexpected(os_error("cannot replace the executable", errno));
  }
  // The temporary name no longer exists, so the destructor has nothing to remove.
  temp.keep();
  return {};
}

std::expected<std::filesystem::path, std::string> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::unexpected(os_error("cannot find the running executable", error.value()));
  }
  // Once the file has been replaced the link names the old, unlinked file.
  constexpr std::string_view deleted = " (deleted)";
  auto text = path.string();
  // "/opt/app (deleted)" has 18 characters and loses the last 10, which leaves "/opt/app", the
  // path where the new file now lies.
  if (text.ends_with(deleted)) {
    text.resize(text.size() - deleted.size());
  }
  return std::filesystem::path(text);
}

} // namespace korvane::updater
