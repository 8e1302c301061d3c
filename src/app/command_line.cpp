#include "app/command_line.hpp"

#include <expected>
#include <memory>

#include <glib.h>

#include "app/config.hpp"

namespace korvane::app {
namespace {

struct option_context_free {
  void operator()(GOptionContext* context) const { g_option_context_free(context); }
};
struct strv_free {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
struct error_free {
  void operator()(GError* error) const { g_error_free(error); }
};
struct text_free {
  void operator()(gchar* text) const { g_free(text); }
};
using owned_text = std::unique_ptr<gchar, text_free>;

/// A GLib-owned copy of `arguments`, as the parser takes it: it frees what it removes.
gchar** copy_arguments(const std::vector<std::string>& arguments) {
  auto* copy = g_new0(gchar*, arguments.size() + 1);
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    copy[index] = g_strndup(arguments[index].data(), arguments[index].size());
  }
  return copy;
}

/// `file` as an absolute path: a relative one is taken from `working_folder`. The
/// "." and ".." parts are resolved by name, as the shell the user typed in sees them.
std::string absolute_file(const char* file, std::string_view working_folder) {
  const std::string folder(working_folder);
  const owned_text absolute(g_canonicalize_filename(file, folder.c_str()));
  return absolute.get();
}

/// True when `argument` is a URI of the `file` scheme, as file managers and `gio open`
/// hand files over.
bool is_file_uri(const char* argument) {
  const owned_text scheme(g_uri_parse_scheme(argument));
  return scheme && g_ascii_strcasecmp(scheme.get(), "file") == 0;
}

/// The local path a `file` URI names, its percent-escapes decoded to the bytes they
/// stand for; else why it names none (malformed, or a file on another computer).
std::expected<std::string, std::string> path_of_file_uri(const char* uri) {
  gchar* raw_host = nullptr;
  GError* raw_error = nullptr;
  const owned_text path(g_filename_from_uri(uri, &raw_host, &raw_error));
  const owned_text host(raw_host);
  const std::unique_ptr<GError, error_free> error(raw_error);
  if (!path) {
    return std::unexpected(std::string(error->message));
  }
  // "localhost" and the computer's own name both name this one.
  if (host && g_ascii_strcasecmp(host.get(), "localhost") != 0 && g_strcmp0(host.get(), g_get_host_name()) != 0) {
    return std::unexpected(std::string("The URI “") + uri + "” names a file on another computer");
  }
  return std::string(path.get());
}

} // namespace

command_line read_command_line(const std::vector<std::string>& arguments, std::string_view working_folder,
                               std::string_view version) {
  gboolean help = FALSE;
  gboolean show_version = FALSE;
  gchar** files = nullptr;
  gchar* restore_draft = nullptr;
  // GLib's own --help would print and end the process inside the parser; this one is
  // an ordinary option, so what it prints comes back to the caller.
  const GOptionEntry entries[] = {
      {"help", 'h', G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, &help, "Show this help and quit", nullptr},
      {"version", 'V', G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, &show_version, "Show the version and quit", nullptr},
      {"restore-draft", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_STRING, static_cast<void*>(&restore_draft), nullptr,
       nullptr},
      {G_OPTION_REMAINING, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_FILENAME_ARRAY, static_cast<void*>(&files), nullptr,
       "[FILE…]"},
      {nullptr, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  const std::unique_ptr<GOptionContext, option_context_free> context(g_option_context_new(nullptr));
  g_option_context_set_help_enabled(context.get(), FALSE);
  g_option_context_set_summary(context.get(), description);
  g_option_context_set_description(
      context.get(), "The first FILE opens in this window, every further one in a window of its own. A FILE that\n"
                     "does not exist yet opens as an empty document that the first save creates. A FILE may also\n"
                     "be given as a file:// URI, as file managers hand files over.");
  g_option_context_add_main_entries(context.get(), entries, nullptr);

  // The usage names the program as the user knows it, whatever path it was started by.
  g_set_prgname(product_name);
  gchar** parsed = copy_arguments(arguments);
  GError* raw_error = nullptr;
  const bool ok = g_option_context_parse_strv(context.get(), &parsed, &raw_error) != FALSE;
  g_strfreev(parsed);
  const std::unique_ptr<gchar*, strv_free> given_files(files);
  const owned_text given_draft(restore_draft);
  const std::unique_ptr<GError, error_free> error(raw_error);

  command_line line;
  const auto usage = [&] {
    return std::string(owned_text(g_option_context_get_help(context.get(), TRUE, nullptr)).get());
  };
  if (!ok) {
    line.exit_status = 2;
    line.errors = std::string(product_name) + ": " + error->message + "\n\n" + usage();
  } else if (help != FALSE) {
    line.exit_status = 0;
    line.output = usage();
  } else if (show_version != FALSE) {
    line.exit_status = 0;
    line.output = std::string(product_name) + " " + std::string(version) + "\n";
  } else {
    for (gchar** file = files; file != nullptr && *file != nullptr; ++file) {
      if (!is_file_uri(*file)) {
        line.files.push_back(absolute_file(*file, working_folder));
      } else if (auto path = path_of_file_uri(*file)) {
        line.files.push_back(std::move(*path));
      } else {
        command_line refused;
        refused.exit_status = 2;
        refused.errors = std::string(product_name) + ": " + path.error() + "\n";
        return refused;
      }
    }
    if (restore_draft != nullptr) {
      line.restore_draft = restore_draft;
    }
  }
  return line;
}

} // namespace korvane::app
