#pragma once
// The fixed record from which the shell creates the application: identity, the
// one window, where the page comes from, and the updater's settings.

#include <string>
#include <vector>

namespace korvane::shell {

/// How the shell creates one window.
struct window_options {
  std::string label;
  std::string title;
  std::string page; ///< path of the page inside the embedded files
  int width = 800;  ///< inner size in logical pixels
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool decorations = true;
  bool transparent = false;
  bool resizable = true;
  bool shadow = true;
  bool file_drop = true; ///< files dragged onto the window become events, never a page drop
  bool visible = true;
  bool focused = true;
  std::string theme; ///< the stored theme's id: its background shows until the page paints
};

/// Where updates come from and which key signs them.
struct updater_options {
  std::string feed;       ///< HTTPS address of the release manifest; empty: no updates
  std::string public_key; ///< minisign public key file, as base64 text
};

/// Everything the shell needs to build the application.
struct context {
  std::string product_name;
  std::string version;
  std::string identifier; ///< names the per-user configuration directory
  std::string description;
  std::vector<window_options> windows;
  updater_options updater;
  std::string embedded_root;  ///< resource path under which the page's files are embedded
  std::string dev_server_url; ///< when not empty, pages load from this server instead
};

} // namespace korvane::shell
