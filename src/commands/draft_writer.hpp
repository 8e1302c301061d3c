#pragma once
// Keeps one window's draft current on a thread of its own: a change is written once
// changes pause, off the window's main thread and off the command worker, and a
// document with nothing unsaved has no draft.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "commands/draft_store.hpp"

namespace korvane::commands {

/// Writes or removes the draft `id` in a drafts folder from what `read_current`
/// answers: the document's unsaved state, or nothing when it is clean or gone.
class draft_writer {
public:
  /// The document's unsaved state now; callable from any thread.
  using reader = std::function<std::optional<draft_content>()>;
  /// Told on the writer's thread after each write or removal (for tests).
  using observer = std::function<void()>;
  /// Told, on the thread that wrote, why drafts cannot be written when that starts or
  /// changes, and an empty text when they can again.
  using failure_reporter = std::function<void(const std::string& failure)>;

  /// How long changes must pause before the draft is written.
  static constexpr std::chrono::milliseconds default_pause{1500};
  /// The longest a change waits while changes keep coming.
  static constexpr std::chrono::milliseconds longest_wait{5000};

  /// Starts the writer's thread. `on_disk` says the draft exists already (one
  /// restored from an earlier run), so a clean document removes it.
  draft_writer(draft_folder folder, std::string id, reader read_current, bool on_disk = false,
               std::chrono::milliseconds pause = default_pause, observer written = {},
               failure_reporter report_failure = {});
  draft_writer(const draft_writer&) = delete;
  draft_writer& operator=(const draft_writer&) = delete;
  /// Stops as `stop` does.
  ~draft_writer();

  /// The document changed: the draft is written once changes pause for the pause,
  /// or at the latest `longest_wait` after the first change not yet written.
  void document_changed();
  /// The document has nothing unsaved any more (saved, or its changes let go): its draft
  /// is removed now, on the calling thread, so that none outlives the step that made it
  /// clean. A change still waiting is written later as usual.
  void document_clean();
  /// Writes (or removes) the draft now, on the calling thread.
  void write_now();
  /// Writes a change still waiting, then ends the thread. Nothing is written after.
  void stop();

private:
  void run();
  /// When the waiting change is written; under `mutex_`.
  [[nodiscard]] std::chrono::steady_clock::time_point due() const;
  void write_current();
  /// Under `write_mutex_`: says a failure once, and again when it changes or ends.
  void report(const files::fs_outcome& outcome);

  draft_folder folder_;
  std::string id_;
  reader read_current_;
  std::chrono::milliseconds pause_;
  observer written_;
  failure_reporter report_failure_;

  std::mutex mutex_;
  std::condition_variable wake_;
  /// Whether a change waits to be written, since when, and when the last came.
  bool pending_ = false;
  std::chrono::steady_clock::time_point first_change_;
  std::chrono::steady_clock::time_point last_change_;
  bool stopping_ = false;

  /// Held for each write, so that a write from a signal and one from the thread
  /// never interleave.
  std::mutex write_mutex_;
  bool on_disk_;
  std::string last_failure_;

  std::thread thread_;
};

} // namespace korvane::commands
