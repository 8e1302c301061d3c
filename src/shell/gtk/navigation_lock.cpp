/*
 * Decides for each navigation of a web view whether it loads, is refused, or is passed to the
 * application as a wish for a new window. The decide-policy handler sorts requests by type,
 * compares ordinary ones with a list of address prefixes, and refuses new-window ones before
 * calling a function with their address. List and function pointer sit in one heap object that
 * lives as long as the signal connection.
 */
#include "shell/gtk/window_parts.hpp"

namespace korvane::shell::gtk {
namespace {

struct lock_state {
  std::vector<std::string> allowed_prefixes;
  // Points at the caller's function, so one assigned after installation is still the one called;
  // it must outlive the connection.
  std::function<void(const std::string&)>* new_window_request;

  [[nodiscard]] bool allows(std::string_view uri) const {
    // No about:srcdoc: a frame's inline document could post to the bridge, which
    // cannot tell frames apart.
    if (uri == "about:blank") {
      return true;
    }
    for (const auto& prefix : allowed_prefixes) {
      if (uri.starts_with(prefix)) {
        return true;
      }
    }
    return false;
  }
};

std::string request_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A null address becomes an empty string, which no non-empty prefix matches.
  return uri != nullptr ? uri : "";
}

/// A link clicked with Ctrl or Shift held asks for a new window, as "_blank" does;
/// WebKit reports it as an ordinary navigation carrying those modifiers.
bool asks_for_new_window(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
         (webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

void hand_to_new_window_request(WebKitPolicyDecision* decision, lock_state* state) {
  const std::string uri = request_uri(decision);
  webkit_policy_decision_ignore(decision);
  // With no function set the request is just dropped; calling an empty std::function would throw.
  if (state->new_window_request != nullptr && *state->new_window_request) {
    (*state->new_window_request)(uri);
  }
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          lock_state* state) {
  switch (type) {
  case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    // Tested before the prefix list, so a Ctrl-click on an allowed address does not load it in
    // this view.
    if (asks_for_new_window(decision)) {
      hand_to_new_window_request(decision, state);
    } else if (state->allows(request_uri(decision))) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: hand_to_new_window_request(decision, state); return TRUE;
  // FALSE leaves responses to WebKit's default handling, while TRUE above ends the signal's
  // emission.
  case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: return FALSE;
  }
  return FALSE;
}

} // namespace

void install_navigation_lock(WebKitWebView* view, std::vector<std::string> allowed_prefixes,
                             std::function<void(const std::string&)>* new_window_request) {
  auto* state = new lock_state{std::move(allowed_prefixes), new_window_request};
  // The closure's destroy callback frees the state once the handler is disconnected or the view is
  // gone.
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(on_decide_policy), state,
      [](gpointer data, GClosure*) { delete static_cast<lock_state*>(data); }, G_CONNECT_DEFAULT);
}

} // namespace korvane::shell::gtk
