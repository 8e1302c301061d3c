// The window's side of the page extension: where WebKit finds it, and the messages
// sent to it.

#include <filesystem>
#include <system_error>

#include "page_extension/messages.hpp"
#include "shell/gtk/window_parts.hpp"
#include "updater/install.hpp"

namespace korvane::shell::gtk {

namespace {

/// The extension's folder: beside the executable in a build tree, in the program's
/// library folder (its place relative to the installed executable is fixed at build
/// time) once installed. Both follow the executable's own location, so no outside
/// setting can make the page's process load other code.
std::filesystem::path page_extension_folder() {
  const auto executable = updater::running_executable();
  if (!executable) {
    return {};
  }
  std::error_code error;
  auto beside = executable->parent_path() / "page-extension";
  if (std::filesystem::is_directory(beside, error)) {
    return beside;
  }
  auto installed = (executable->parent_path() / KORVANE_PAGE_EXTENSION_FROM_BINDIR).lexically_normal();
  if (std::filesystem::is_directory(installed, error)) {
    return installed;
  }
  return {};
}

} // namespace

void load_page_extension(WebKitWebContext* web_context) {
  const auto folder = page_extension_folder();
  if (!folder.empty()) {
    webkit_web_context_set_web_extensions_directory(web_context, folder.c_str());
  }
}

void ask_page_to_collect_garbage(WebKitWebView* view) {
  // A floating reference: the call takes it.
  webkit_web_view_send_message_to_page(view, webkit_user_message_new(page_extension::collect_garbage_message, nullptr),
                                       nullptr, nullptr, nullptr);
}

} // namespace korvane::shell::gtk
