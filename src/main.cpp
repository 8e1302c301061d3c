// korvane: a design-focused lightweight text editor.
#include <iostream>
#include <memory>
#include <span>

#include <glib.h>

#include "app/command_line.hpp"
#include "app/other_windows.hpp"
#include "app/start.hpp"

int main(int argc, char** argv) {
  // GLib hands over ownership of this string, so g_free releases it when main returns.
  const std::unique_ptr<gchar, decltype(&g_free)> working_folder(g_get_current_dir(), g_free);
  const auto line = korvane::app::read_command_line(std::vector<std::string>(argv, argv + argc), working_folder.get(),
                                                    KORVANE_VERSION);
  std::cout << line.output;
  std::cerr << line.errors;
  if (line.exit_status) {
    return *line.exit_status;
  }
  if (line.files.empty()) {
    return korvane::app::run(std::nullopt, line.restore_draft);
  }
  // The list is not empty here, so subspan(1) is valid: of a, b and c, the last two go to other
  // windows and a opens in this process.
  korvane::app::open_in_other_windows(std::span(line.files).subspan(1));
  return korvane::app::run(line.files.front());
}
