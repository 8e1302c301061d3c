#include "shell/gtk/bridge.hpp"

#include <memory>
#include <vector>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/jsc_command_args.hpp"

namespace korvane::shell::gtk {
namespace {

/// A reply that may be answered after the signal handler returns (dialogs, HTTP).
class pending_reply {
public:
  pending_reply(WebKitScriptMessageReply* reply, JSCContext* js_context)
      : reply_(webkit_script_message_reply_ref(reply)), js_context_(retain(js_context)) {}
  pending_reply(const pending_reply&) = delete;
  pending_reply& operator=(const pending_reply&) = delete;
  ~pending_reply() { webkit_script_message_reply_unref(reply_); }

  void send(const command_result& result) {
    if (answered_) {
      return;
    }
    answered_ = true;
    if (!result) {
      webkit_script_message_reply_return_error_message(reply_, result.error().c_str());
      return;
    }
    auto value = to_js(*result);
    webkit_script_message_reply_return_value(reply_, value.get());
  }

private:
  gobject_ptr<JSCValue> to_js(const nlohmann::json& value) {
    if (value.is_null()) {
      return adopt(jsc_value_new_null(js_context_.get()));
    }
    if (value.is_string()) {
      // Big texts go down as one string, never as JSON text to be parsed again.
      const auto& text = value.get_ref<const std::string&>();
      gbytes_ptr bytes(g_bytes_new(text.data(), text.size()));
      return adopt(jsc_value_new_string_from_bytes(js_context_.get(), bytes.get()));
    }
    return adopt(jsc_value_new_from_json(js_context_.get(), value.dump().c_str()));
  }

  WebKitScriptMessageReply* reply_;
  gobject_ptr<JSCContext> js_context_;
  bool answered_ = false;
};

struct bridge_state {
  WebKitWebView* view;
  std::vector<std::string> trusted_prefixes;
  call_router router;

  [[nodiscard]] bool page_is_trusted() const {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri == nullptr) {
      return false;
    }
    const std::string_view address(uri);
    for (const auto& prefix : trusted_prefixes) {
      if (address.starts_with(prefix)) {
        return true;
      }
    }
    return false;
  }
};

gboolean on_message(WebKitUserContentManager* /*manager*/, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  const auto* state = static_cast<bridge_state*>(user_data);
  if (!state->page_is_trusted()) {
    webkit_script_message_reply_return_error_message(reply, "the command bridge answers only the application's page");
    return TRUE;
  }
  gobject_ptr<JSCValue> name;
  if (jsc_value_is_object(message)) {
    name = adopt(jsc_value_object_get_property(message, "cmd"));
  }
  if (!name || !jsc_value_is_string(name.get())) {
    webkit_script_message_reply_return_error_message(reply, "a command call needs a name");
    return TRUE;
  }
  const std::string command = string_of(name.get());
  auto args = adopt(jsc_value_object_get_property(message, "args"));
  const jsc_command_args arguments(command, args.get());

  auto pending = std::make_shared<pending_reply>(reply, jsc_value_get_context(message));
  const reply_fn answer = [pending](command_result result) { pending->send(result); };
  if (!state->router(command, arguments, answer)) {
    answer(std::unexpected(command_not_found(command)));
  }
  return TRUE;
}

} // namespace

void install_bridge(WebKitUserContentManager* content_manager, WebKitWebView* view,
                    std::vector<std::string> trusted_prefixes, call_router router) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, "korvane", nullptr);
  auto* state = new bridge_state{view, std::move(trusted_prefixes), std::move(router)};
  g_signal_connect_data(
      content_manager, "script-message-with-reply-received::korvane", G_CALLBACK(on_message), state,
      [](gpointer data, GClosure*) { delete static_cast<bridge_state*>(data); }, G_CONNECT_DEFAULT);
}

} // namespace korvane::shell::gtk
