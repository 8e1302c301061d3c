#include "commands/document_watch.hpp"

#include <mutex>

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

  /// A change may have happened: tells the page when the path no longer names the
  /// known file. Answers false while a save is under way, to be asked again later.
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
      if (now == known || (told && *told == now)) {
        return true;
      }
      told = now;
      payload = {{"path", *path_text}, {"kind", now ? "changed" : "deleted"}};
    }
    if (send) {
      send(changed_on_disk_event, std::move(payload));
    }
    return true;
  }
};

document_watch::save_pass::save_pass(std::shared_ptr<state> watch, std::string path)
    : watch_(std::move(watch)), path_(std::move(path)) {
  const std::lock_guard hold(watch_->lock);
  ++watch_->saves_under_way;
}

document_watch::save_pass::save_pass(save_pass&& other) noexcept
    : watch_(std::move(other.watch_)), path_(std::move(other.path_)) {}

document_watch::save_pass::~save_pass() {
  if (watch_) {
    const std::lock_guard hold(watch_->lock);
    --watch_->saves_under_way;
  }
}

void document_watch::save_pass::written() {
  const std::lock_guard hold(watch_->lock);
  if (watch_->path_text == path_) {
    watch_->known = files::identity_of(watch_->path);
    watch_->told.reset();
  }
}

document_watch::document_watch(event_sink send) : state_(std::make_shared<state>()) {
  state_->send = std::move(send);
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
  {
    const std::lock_guard hold(state_->lock);
    state_->path_text = path;
    state_->path = target.value_or(std::filesystem::path());
    state_->known = target ? files::identity_of(*target) : std::nullopt;
    state_->told.reset();
  }
  if (target) {
    monitor_ = monitor_path(*target, [state = state_] { return state->look(); });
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
    if (!overwrite && state_->path_text == path && state_->known) {
      const auto now = files::identity_of(state_->path);
      if (now && now != state_->known) {
        return std::unexpected(nlohmann::json{{"changedOnDisk", true}});
      }
    }
  }
  return save_pass(state_, path);
}

shell::command_result watch_document(document_watch& watch, const std::optional<std::string>& path) {
  return watch.watch(path);
}

} // namespace korvane::commands
