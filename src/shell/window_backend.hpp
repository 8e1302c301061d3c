#pragma once
// What the neutral window core asks of a platform's window: the few operations on
// the window itself and a way to run script in its page.

#include <chrono>
#include <functional>
#include <string>

namespace korvane::shell {

/// One platform window and the web view that fills it.
class window_backend {
public:
  virtual ~window_backend() = default;

  virtual void set_title(const std::string& title) = 0;
  virtual void minimize() = 0;
  [[nodiscard]] virtual bool is_maximized() const = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  /// Starts moving the window with the pointer, from the press that began the call.
  virtual void start_drag() = 0;
  /// Asks the window system to close the window; the request comes back to the
  /// core as `window_core::close_requested`.
  virtual void close() = 0;
  /// Ends the window at once, without asking anyone.
  virtual void destroy() = 0;
  /// Has the page's process collect its script garbage at once, after the page let go
  /// of something large; an idle page would keep its memory for a minute or more.
  virtual void release_page_memory() = 0;
  /// Runs `script` in the page. `on_run`, when set, is called once the page has run
  /// it, and never when the page could not (its process ended, the window went).
  virtual void run_script(const std::string& script, std::function<void()> on_run) = 0;
  /// Calls `run` once on the main thread after `delay`; never once the window is gone.
  virtual void run_after(std::chrono::milliseconds delay, std::function<void()> run) = 0;
};

} // namespace korvane::shell
