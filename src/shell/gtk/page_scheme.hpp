#pragma once
// Serves the page's embedded files to the web view under the application's own
// URI scheme.

#include <string>

#include <webkit2/webkit2.h>

namespace korvane::shell::gtk {

/// The scheme and origin of the embedded page.
inline constexpr const char* page_scheme = "korvane";
inline constexpr const char* page_origin = "korvane://main";

/// Registers the scheme on `web_context`, serving files embedded under `resource_root`.
void register_page_scheme(WebKitWebContext* web_context, const std::string& resource_root);

/// The content type served for a file name; module scripts need a JavaScript type.
[[nodiscard]] const char* content_type_for(const std::string& path);

} // namespace korvane::shell::gtk
