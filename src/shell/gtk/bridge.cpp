#include "shell/gtk/bridge.hpp"

#include <memory>
#include <vector>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/jsc_command_args.hpp"

namespace korvane::shell::gtk {
namespace {

/// JavaScriptCore gives up on strings near 2^31 UTF-16 units and, on the way there,
/// answers nothing or ends the process; no answer may come close.
constexpr std::size_t largest_answer_text = std::size_t{512} * 1024 * 1024;

/// The error message goes to WebKit as a C string: a NUL would cut it short.
std::string without_nul(std::string text) {
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at)) {
    text.replace(at, 1, "\xEF\xBF\xBD");
  }
  return text;
}

/// A reply that may be answered after the signal handler returns (dialogs, HTTP).
class pending_reply {
public:
  pending_reply(WebKitScriptMessageReply* reply, JSCContext* js_context)
      : reply_(webkit_script_message_reply_ref(reply)), js_context_(retain(js_context)) {}

  /// Never throws: an answer that cannot be built becomes an error text.
  void send(const command_result& result) noexcept {
    if (answered_) {
      return;
    }
    answered_ = true;
    try {
      if (!result) {
        fail(result.error());
        return;
      }
      // Every answer is made in the page's reply context: a value made in a context of
      // another virtual machine ended the program in WebKit at the second large answer.
      auto value = to_js(*result, js_context_.get());
      if (!value) {
        fail("the answer is too large to reach the page");
        return;
      }
      webkit_script_message_reply_return_value(reply_.get(), value.get());
    } catch (...) {
      fail(unforeseen_failure_text(std::current_exception()));
    }
  }

private:
  void fail(const std::string& text) noexcept {
    try {
      webkit_script_message_reply_return_error_message(reply_.get(), without_nul(text).c_str());
    } catch (...) {
      webkit_script_message_reply_return_error_message(reply_.get(), "the command failed: not enough memory");
    }
  }

  static gobject_ptr<JSCValue> to_js(const nlohmann::json& value, JSCContext* context) {
    if (value.is_null()) {
      return adopt(jsc_value_new_null(context));
    }
    if (value.is_string()) {
      // Big texts go down as one string, never as JSON text to be parsed again.
      const auto& text = value.get_ref<const std::string&>();
      if (text.size() > largest_answer_text) {
        return nullptr;
      }
      // JavaScriptCore makes its own string from the bytes at once: lending them
      // saves copying hundreds of megabytes on the main thread.
      gbytes_ptr bytes(g_bytes_new_static(text.data(), text.size()));
      return adopt(jsc_value_new_string_from_bytes(context, bytes.get()));
    }
    if (value.is_object()) {
      // Members are made one by one, so a long text member (an opened document)
      // is lent as bytes too, never written out as JSON text and parsed again.
      auto object = adopt(jsc_value_new_object(context, nullptr, nullptr));
      for (const auto& [key, member] : value.items()) {
        auto js_member = to_js(member, context);
        if (!js_member) {
          return nullptr;
        }
        jsc_value_object_set_property(object.get(), key.c_str(), js_member.get());
      }
      return object;
    }
    const std::string json = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return adopt(jsc_value_new_from_json(context, json.c_str()));
  }

  glib_ptr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  gobject_ptr<JSCContext> js_context_;
  bool answered_ = false;
};

struct bridge_state {
  WebKitWebView* view;
  std::vector<std::string> trusted_prefixes;
  call_router router;
};

void answer_call(const bridge_state& state, JSCValue* message, const std::shared_ptr<pending_reply>& pending) {
  const reply_fn answer = [pending](command_result result) { pending->send(result); };
  if (!page_is_trusted(webkit_web_view_get_uri(state.view), state.trusted_prefixes)) {
    answer(std::unexpected(std::string("the command bridge answers only the application's page")));
    return;
  }
  gobject_ptr<JSCValue> name;
  if (jsc_value_is_object(message)) {
    name = adopt(jsc_value_object_get_property(message, "cmd"));
  }
  if (!name || !jsc_value_is_string(name.get())) {
    answer(std::unexpected(std::string("a command call needs a name")));
    return;
  }
  // A name cut short at a lone surrogate could name another command.
  const auto command = whole_string_of(name.get());
  if (!command) {
    answer(std::unexpected(std::string("a command name must not hold a lone surrogate")));
    return;
  }
  auto args = adopt(jsc_value_object_get_property(message, "args"));
  const auto arguments = std::make_shared<const jsc_command_args>(*command, args.get());
  if (!state.router(*command, arguments, answer)) {
    answer(std::unexpected(command_not_found(*command)));
  }
}

gboolean on_message(WebKitUserContentManager* /*manager*/, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  const auto* state = static_cast<bridge_state*>(user_data);
  std::shared_ptr<pending_reply> pending;
  try {
    pending = std::make_shared<pending_reply>(reply, jsc_value_get_context(message));
    answer_call(*state, message, pending);
  } catch (...) {
    // The one place where a failure nobody foresaw becomes an answer instead of
    // ending the program; the page's call fails with a plain text.
    const std::string text = unforeseen_failure_text(std::current_exception());
    if (pending) {
      pending->send(std::unexpected(text));
    } else {
      webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
  }
  return TRUE;
}

} // namespace

bool page_is_trusted(const char* address, const std::vector<std::string>& trusted_prefixes) {
  if (address == nullptr) {
    return false;
  }
  const std::string_view uri(address);
  for (const auto& prefix : trusted_prefixes) {
    if (uri.starts_with(prefix)) {
      return true;
    }
  }
  return false;
}

void install_bridge(WebKitUserContentManager* content_manager, WebKitWebView* view,
                    std::vector<std::string> trusted_prefixes, call_router router) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, "korvane", nullptr);
  auto* state = new bridge_state{view, std::move(trusted_prefixes), std::move(router)};
  g_signal_connect_data(
      content_manager, "script-message-with-reply-received::korvane", G_CALLBACK(on_message), state,
      [](gpointer data, GClosure*) { delete static_cast<bridge_state*>(data); }, G_CONNECT_DEFAULT);
}

} // namespace korvane::shell::gtk
