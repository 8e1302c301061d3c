/*
 * Answers the page with what to show at start: a draft goes before the named path, and each answer
 * empties the slot it came from. Where begin_opening has started a read, take waits for it and
 * passes on its result or error; else it only reports what is at the path. begin_opening has to
 * run before take, as it does nothing once the path is gone.
 */
#include "commands/start_file.hpp"

#include <filesystem>
#include <string_view>
#include <utility>

#include "commands/document_commands.hpp"
#include "files/file_system.hpp"
#include "shell/path_text.hpp"

namespace korvane::commands {
namespace {

namespace fs = std::filesystem;

/// What is at `path` for the page: see `start_file::take`.
const char* kind_of(const fs::path& path) {
  std::error_code error;
  // A path that can't be examined gets a type other than not_found, so it counts as "file". For a
  // missing /a/b.txt, /a decides between "new" and "missing-folder".
  if (fs::status(path, error).type() != fs::file_type::not_found) {
    return "file";
  }
  return fs::is_directory(path.parent_path(), error) ? "new" : "missing-folder";
}

/// What is at the path whose text form is `text`; a path the file layer refuses is left
/// to opening it, which says why.
const char* kind_at(const std::string& text) {
  const auto path = files::document_path(text);
  return path ? kind_of(*path) : "file";
}

} // namespace

nlohmann::json start_file::take() {
  if (draft_) {
    auto& content = draft_->content;
    nlohmann::json answer = {{"kind", "draft"},
                             {"path", content.path ? nlohmann::json(*content.path) : nlohmann::json(nullptr)},
                             {"text", std::move(content.text)},
                             {"encoding", content.encoding},
                             {"lineEnding", content.line_ending},
                             {"cursor", content.cursor},
                             {"time", draft_->written_ms},
                             {"diskChange", draft_disk_change_ ? nlohmann::json(*draft_disk_change_) : nullptr}};
    // content refers into the draft, so the answer must be complete before this.
    draft_.reset();
    return answer;
  }
  if (!path_) {
    return nullptr;
  }
  const auto text = shell::path_to_text(*path_);
  path_.reset();
  if (opening_.valid()) {
    auto opened = opening_.get();
    if (!opened) {
      return {{"path", text}, {"kind", "file"}, {"openError", std::move(opened.error())}};
    }
    return {{"path", text}, {"kind", "file"}, {"opened", std::move(*opened)}};
  }
  return {{"path", text}, {"kind", kind_at(text)}};
}

void start_file::begin_opening(const std::string& identifier, std::shared_ptr<host_document> held,
                               std::shared_ptr<document_watch> watch) {
  if (draft_ || !path_) {
    return;
  }
  auto text = shell::path_to_text(*path_);
  // The string_view makes this compare characters; two const char* would compare addresses.
  if (kind_at(text) != std::string_view("file")) {
    return;
  }
  // The task owns its strings and shares held and watch, so it can outlast this call; a deferred
  // launch would read only once take asks.
  opening_ = std::async(std::launch::async,
                        [identifier, held = std::move(held), watch = std::move(watch), text = std::move(text)] {
                          return open_document(identifier, *held, *watch, text, std::nullopt);
                        });
}

shell::command_result take_start_file(start_file& file) {
  return file.take();
}

} // namespace korvane::commands
