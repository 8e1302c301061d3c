/*
 * Answers requests for the application's URI scheme from GResource data. Registration gives WebKit
 * a handler and a heap copy of the resource root; the handler turns each request path into a
 * resource path, opens it and replies with a content type, a no-cache rule and the content
 * security policy. A failed lookup ends the request with GLib's error instead.
 */
#include "shell/gtk/page_scheme.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "shell/gtk/gobject_ptr.hpp"

namespace korvane::shell::gtk {
namespace {

// Each extension starts with its dot, so no entry catches another's files and their order is free:
// "app.mjs" does not end in ".js". The count must equal the number of rows, as a spare row would
// have an empty extension, which matches every path, and a null type.
constexpr std::array<std::pair<std::string_view, const char*>, 14> content_types{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".jpg", "image/jpeg"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
}};

/// The bridge cannot tell which frame posts a message, so the page holds no frames
/// at all, and nothing may frame the page; plugins and a changed base address are
/// refused too.
constexpr const char* content_security_policy =
    "frame-src 'none'; child-src 'none'; object-src 'none'; frame-ancestors 'none'; base-uri 'none'";

// Takes ownership of the error and frees it once WebKit has been told.
void fail(WebKitURISchemeRequest* request, GError* error) {
  const gerror_ptr failure(error);
  webkit_uri_scheme_request_finish_error(request, failure.get());
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* root = static_cast<const std::string*>(user_data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") {
    path = "/index.html";
  }
  // The path brings its own leading slash, so the root needs no trailing one: root "/app" and path
  // "/" give "/app/index.html".
  const std::string resource = *root + path;

  gsize size = 0;
  GError* error = nullptr;
  if (!g_resources_get_info(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &size, nullptr, &error)) {
    fail(request, error);
    return;
  }
  auto stream = adopt(g_resources_open_stream(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error));
  if (!stream) {
    fail(request, error);
    return;
  }
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_content_type(response.get(), content_type_for(path));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy);
  // The response takes over the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

const char* content_type_for(const std::string& path) {
  for (const auto& [extension, type] : content_types) {
    if (path.ends_with(extension)) {
      return type;
    }
  }
  // Matching is case-sensitive, so "LOGO.PNG" ends up here.
  return "application/octet-stream";
}

void register_page_scheme(WebKitWebContext* web_context, const std::string& resource_root) {
  // The handler reads the root on each request, long after this call, so it gets its own copy with
  // a deleter.
  webkit_web_context_register_uri_scheme(web_context, page_scheme, serve, new std::string(resource_root),
                                         [](gpointer root) { delete static_cast<std::string*>(root); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
}

} // namespace korvane::shell::gtk
