// A small extension that WebKit loads into the page's web process: it answers the
// window's messages that need the page's process itself (messages.hpp).

#include <cstring>

#include <dlfcn.h>

#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

#include "page_extension/messages.hpp"

namespace {

using korvane::page_extension::collect_garbage_message;
using collector = void (*)(JSContextRef);

/// The engine's full collection, run now. The public `JSGarbageCollect` only brings the
/// engine's own timer forward by an amount it guesses, which after a 50 MB document
/// left its text in memory for a minute or more; the engine exports the synchronous
/// collection without declaring it in its public headers, so it is looked up at run
/// time, and the public call stands in should an engine no longer have it.
collector full_collection() {
  static const collector found = [] {
    void* symbol = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
    return symbol != nullptr ? reinterpret_cast<collector>(symbol) : &JSGarbageCollect;
  }();
  return found;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer /*unused*/) {
  if (std::strcmp(webkit_user_message_get_name(message), collect_garbage_message) != 0) {
    return FALSE;
  }
  // The collector takes the frame's global context, which only this getter gives; its
  // replacement (a JSCContext) has no way to collect.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  // Run from the main loop, with none of the page's script on the stack: what the page
  // let go of is found unreachable. A few milliseconds after New, about 30 after a
  // 50 MB open (its pieces and lines go too).
  full_collection()(context);
  return TRUE;
}

void on_page_created(WebKitWebExtension* /*extension*/, WebKitWebPage* page, gpointer /*unused*/) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
