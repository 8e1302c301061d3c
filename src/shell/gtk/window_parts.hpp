#pragma once
// Pieces of the main window that each own one behaviour of the frameless window
// and its web view.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "shell/context.hpp"

namespace korvane::shell::gtk {

/// Has WebKit load our page extension (src/page_extension/) into the page's web
/// process, from the folder beside the executable in a build tree or from the
/// program's library folder once installed; without either the page runs without it.
void load_page_extension(WebKitWebContext* web_context);

/// Has the page's web process collect the script engine's garbage at once: the page
/// let go of something large.
void ask_page_to_collect_garbage(WebKitWebView* view);

/// Lets the user resize the frameless window from its edges and corners.
void install_edge_resize(GtkWindow* window, WebKitWebView* view);

/// Gives the frameless window the drop shadow a system frame would cast, drawn by
/// GTK around the window. Needs a compositing manager (without one the shadow
/// would be drawn black) and a window manager that leaves the shadow out of the
/// window's frame; answers false, changing nothing, when the window manager does not.
[[nodiscard]] bool install_drop_shadow(GtkWindow* window);

/// Starts moving the window with the pointer, as a press on a title bar would.
void begin_window_move(GtkWindow* window, guint32 press_time);

/// Files dragged in from other programs become "drag-drop" events for the page
/// (kinds "enter", "over", "drop", "leave"); the page never sees a browser drop and
/// never navigates to a dropped file. Drags inside the page are left to WebKit.
void install_file_drop(WebKitWebView* view,
                       std::function<void(std::string_view event, const nlohmann::json& payload)> emit);

/// Lets the view navigate only to addresses beginning with `allowed_prefixes` and
/// about:blank; refuses every new window and hands its address
/// to `new_window_request` when that is set.
void install_navigation_lock(WebKitWebView* view, std::vector<std::string> allowed_prefixes,
                             std::function<void(const std::string&)>* new_window_request);

/// With KORVANE_TRACE_STARTUP=1, writes to standard error when the window is
/// created and shown, when the page has loaded and when it was first painted, each
/// as milliseconds since the process started (for bench/startup.sh).
void install_startup_trace(GtkWindow* window, WebKitWebView* view);

/// With KORVANE_MAIN_LOOP_GAPS naming a file, appends to it every stretch of 30 ms
/// or more in which the main loop did not turn, one line of milliseconds each: how
/// long the window could not answer (for measurements of long work).
void install_main_loop_watch();

/// Until the page's first paint, the window and the view show the colour of the stored
/// `theme`'s editor area, from the table embedded with the page under `embedded_root`, instead of
/// the toolkit's grey and the view's white. For a window without a compositor: one with a
/// compositor stays clear, so the page's rounded corners show the desktop.
void install_pre_paint_background(GtkWindow* window, WebKitWebView* view, const std::string& embedded_root,
                                  std::string_view theme);

/// Gives the window the program icon embedded with the page under `embedded_root`,
/// once the main loop is idle.
void install_window_icon(GtkWindow* window, const std::string& embedded_root);

/// Gives `view` an input method context over GTK's own choice of input module that works
/// on the view's top-level window: GTK's XIM module on the view's own window stops the
/// view's painting from reaching the screen.
void install_window_input_method(WebKitWebView* view);

/// True when the process was started for WebDriver (KORVANE_AUTOMATION=1).
[[nodiscard]] bool automation_requested();

/// Allows WebDriver sessions on `web_context` and hands them `view`.
void enable_automation(WebKitWebContext* web_context, WebKitWebView* view, const context& ctx);

} // namespace korvane::shell::gtk
