#include "commands/document_watch.hpp"

#include <mutex>
#include <utility>

#include "files/file_identity.hpp"
#include "files/file_system.hpp"

namespace korvane::commands {

struct document_watch::state {
  std::mutex lock;
  event_sink send;
  /// The watched path as the page named it, and as a path; none while nothing is watched.
  std::optional<std::string> path_text;
  std::filesystem::path path;
  /// What the path named when last read or written; nothing when no file was there.
  std::optional<files::file_identity> known;
  /// What the page was last told of (a file, or that none was there), so that one change is told once.
  std::optional<std::optional<files::file_identity>> told;
  int saves_under_way = 0;
  /// The path of the file last read or written other than as the watched one, and what
  /// it was then: the start of the watch the page asks for next.
  std::optional<std::pair<std::string, files::file_identity>> last_seen;

  /// Under the lock: whether a save of `saved` (the bridge's text form) would write
  /// over a change another program made to the watched file (see `begin_save`).
  [[nodiscard]] bool changed_under(const std::string& saved) const {
    if (path_text != saved || !known) {
      return false;
    }
    const auto now = files::identity_of(path);
    return now && now != known;
  }

  /// A change may have happened: tells the page when the path no longer names the
  /// known file, and when it names it again after the page was told it did not.
  /// Answers false while a save is under way, to be asked again later.
  bool look() {
    nlohmann::json payload;
    {
      const std::lock_guard hold(lock);
      if (saves_under_way > 0) {
        return false;
      }
      if (!path_text) {
        return true;
      }
      auto now = files::identity_of(path);
      if (told && *told == now) {
        return true;
      }
      if (now == known) {
        if (!told) {
          return true;
        }
        // Moved away and back, or put back as it was: what the page was told is over.
        told.reset();
        payload = {{"path", *path_text}, {"kind", "restored"}};
      } else {
        told = now;
        payload = {{"path", *path_text}, {"kind", now ? "changed" : "deleted"}};
      }
    }
    if (send) {
      send(changed_on_disk_event, std::move(payload));
    }
    return true;
  }
};

document_watch::save_pass::save_pass(std::shared_ptr<state> watch, std::string path, bool overwrite)
    : watch_(std::move(watch)), path_(std::move(path)), overwrite_(overwrite) {
  const std::lock_guard hold(watch_->lock);
  ++watch_->saves_under_way;
}

document_watch::save_pass::save_pass(save_pass&& other) noexcept
    : watch_(std::move(other.watch_)), path_(std::move(other.path_)), overwrite_(other.overwrite_) {}

document_watch::save_pass::~save_pass() {
  if (watch_) {
    const std::lock_guard hold(watch_->lock);
    --watch_->saves_under_way;
  }
}

bool document_watch::save_pass::unchanged() const {
  const std::lock_guard hold(watch_->lock);
  return overwrite_ || !watch_->changed_under(path_);
}

void document_watch::save_pass::written(const std::optional<files::file_identity>& identity) {
  const std::lock_guard hold(watch_->lock);
  if (watch_->path_text == path_) {
    watch_->known = identity ? identity : files::identity_of(watch_->path);
    watch_->told.reset();
  } else if (identity) {
    // Save As: the page watches this file next.
    watch_->last_seen.emplace(path_, *identity);
  } else {
    watch_->last_seen.reset();
  }
}

document_watch::document_watch(event_sink send) : state_(std::make_shared<state>()) {
  state_->send = std::move(send);
}

void document_watch::read(const std::string& path, const files::file_identity& identity) {
  const std::lock_guard hold(state_->lock);
  state_->last_seen.emplace(path, identity);
}

shell::command_result document_watch::watch(const std::optional<std::string>& path) {
  std::optional<std::filesystem::path> target;
  if (path) {
    auto named = files::document_path(*path);
    if (!named) {
      return std::unexpected(std::move(named.error()));
    }
    target = std::move(*named);
  }
  monitor_.reset();
  bool from_last_seen = false;
  {
    const std::lock_guard hold(state_->lock);
    state_->path_text = path;
    state_->path = target.value_or(std::filesystem::path());
    const auto& seen = state_->last_seen;
    from_last_seen = path.has_value() && seen.has_value() && seen->first == path.value();
    if (from_last_seen) {
      state_->known = seen.value().second;
    } else {
      state_->known = target ? files::identity_of(*target) : std::nullopt;
    }
    state_->last_seen.reset();
    state_->told.reset();
  }
  if (target) {
    monitor_ = monitor_path(*target, [state = state_] { return state->look(); });
  }
  if (from_last_seen) {
    // A change made since the file was read or written came before the monitor
    // started, which tells only later ones.
    state_->look();
  }
  return nullptr;
}

std::expected<std::optional<std::string>, std::string>
document_watch::watch_since(const std::string& path, std::optional<files::file_identity> then) {
  if (auto watched = watch(path); !watched) {
    return std::unexpected(std::move(watched.error()));
  }
  if (!then) {
    return std::nullopt;
  }
  const std::lock_guard hold(state_->lock);
  auto now = state_->known;
  state_->known = then;
  if (now == then) {
    return std::nullopt;
  }
  // The caller tells this change; the monitor tells only the next one.
  state_->told = now;
  return std::string(now ? "changed" : "deleted");
}

std::optional<files::file_identity> document_watch::known_file(const std::optional<std::string>& path) const {
  const std::lock_guard hold(state_->lock);
  if (!path || state_->path_text != path) {
    return std::nullopt;
  }
  return state_->known;
}

std::expected<document_watch::save_pass, nlohmann::json> document_watch::begin_save(const std::string& path,
                                                                                    bool overwrite) const {
  {
    const std::lock_guard hold(state_->lock);
    if (!overwrite && state_->changed_under(path)) {
      return std::unexpected(nlohmann::json{{"changedOnDisk", true}});
    }
  }
  return save_pass(state_, path, overwrite);
}

shell::command_result watch_document(document_watch& watch, const std::optional<std::string>& path) {
  return watch.watch(path);
}

} // namespace korvane::commands
