/*
 * Builds the GTK dialogs for messages, choices and files, and describes a built dialog as JSON.
 * The builders only prepare a dialog and return it; showing it and handling its response are left
 * to the caller. The describers read everything back from the widgets rather than from the
 * arguments, so they report what GTK actually holds, such as widened filter patterns and bounded
 * texts. Choice dialogs tie the two halves together: buttons get the response ids 0, 1, 2 and so
 * on, and the describer counts through the same ids.
 */
#include "shell/gtk/dialog_parts.hpp"

#include <cctype>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/text_bounds.hpp"
#include "shell/path_text.hpp"

namespace korvane::shell::gtk {
namespace {

/// GTK 3 patterns are case-sensitive; "*.txt" is widened to "*.[tT][xX][tT]" so
/// that NOTES.TXT shows too.
std::string case_blind_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    // The character functions are undefined for negative values, which a plain char may hold for
    // bytes outside ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte) != 0) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(byte));
      pattern += static_cast<char>(std::toupper(byte));
      pattern += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      // A glob's special characters are put in brackets to stand for themselves: "a*" becomes
      // "*.[aA][*]".
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// Turns one JSON entry into a filter, or an error text when its shape is wrong. The name and the
// extensions are looked up only in an object; anything else gets the end iterator and is refused
// by the first test below.
std::expected<gobject_ptr<GtkFileFilter>, std::string> make_filter(const nlohmann::json& entry) {
  const auto name = entry.is_object() ? entry.find("name") : entry.end();
  const auto extensions = entry.is_object() ? entry.find("extensions") : entry.end();
  if (!entry.is_object() || name == entry.end() || !name->is_string() || extensions == entry.end() ||
      !extensions->is_array()) {
    return std::unexpected("a dialog filter needs a `name` and a list of `extensions`");
  }
  // A new filter starts with a floating reference; sinking it gives the smart pointer a reference
  // of its own to release.
  auto filter = adopt(GTK_FILE_FILTER(g_object_ref_sink(gtk_file_filter_new())));
  gtk_file_filter_set_name(filter.get(), name->get_ref<const std::string&>().c_str());
  for (const auto& extension : *extensions) {
    if (!extension.is_string() || extension.get_ref<const std::string&>().empty()) {
      return std::unexpected("a dialog filter's extensions must be non-empty texts");
    }
    const auto& text = extension.get_ref<const std::string&>();
    // A lone "*" means every file and is passed as it is; widened like the others it would become
    // "*.[*]", which matches only names ending in ".*".
    gtk_file_filter_add_pattern(filter.get(), text == "*" ? "*" : case_blind_pattern(text).c_str());
  }
  return filter;
}

/// The folder is a path (bytes, as the page's text form leads back to them); the
/// name is shown in the chooser's entry, which takes UTF-8.
void set_start(GtkFileChooser* chooser, const std::string& default_path) {
  const std::string path = path_from_text(default_path);
  gchar_ptr folder(g_path_get_dirname(path.c_str()));
  gchar_ptr name(g_path_get_basename(default_path.c_str()));
  // A bare name such as "notes.txt" has the dirname ".", which does exist, so the slash is checked
  // first to keep the chooser from jumping to the working directory. "/home/u/notes.txt" opens
  // /home/u if that is a folder; otherwise only the name is filled in.
  if (default_path.find('/') != std::string::npos && g_file_test(folder.get(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, folder.get());
  }
  gtk_file_chooser_set_current_name(chooser, name.get());
}

nlohmann::json filter_patterns(GtkFileFilter* filter) {
  nlohmann::json patterns = nlohmann::json::array();
  // The filter's serialised form is (name, [(kind, text)]); kind 0 is a glob pattern.
  const gvariant_ptr form(g_variant_ref_sink(gtk_file_filter_to_gvariant(filter)));
  const gvariant_ptr rules(g_variant_get_child_value(form.get(), 1));
  for (gsize i = 0; i < g_variant_n_children(rules.get()); ++i) {
    guint32 kind = 0;
    const gchar* text = nullptr;
    // "&s" lends a pointer into the variant instead of copying, so the text is valid only while
    // the rules are held; the JSON array makes its own copy.
    g_variant_get_child(rules.get(), i, "(u&s)", &kind, &text);
    if (kind == 0) {
      patterns.push_back(text);
    }
  }
  return patterns;
}

} // namespace

GtkWidget* make_message_dialog(GtkWindow* parent, const std::string& title, const std::string& text,
                               GtkMessageType type, GtkButtonsType buttons) {
  // The text goes through "%s" because GTK takes a printf format here: a message holding "100%"
  // must not be read as one.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             type, buttons, "%s", bounded_text(text, longest_message).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), bounded_text(title, longest_title).c_str());
  return dialog;
}

GtkWidget* make_choice_dialog(GtkWindow* parent, const std::string& title, const std::string& text, GtkMessageType type,
                              const std::vector<std::string>& labels, int default_index) {
  GtkWidget* dialog = make_message_dialog(parent, title, text, type, GTK_BUTTONS_NONE);
  for (std::size_t index = 0; index < labels.size(); ++index) {
    // The response id is the label's index, so the answer leads straight back to the label. GTK's
    // own responses, such as closing the dialog, are negative and cannot be mistaken for a button.
    gtk_dialog_add_button(GTK_DIALOG(dialog), bounded_text(labels[index], longest_title).c_str(),
                          static_cast<gint>(index));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_index);
  return dialog;
}

std::expected<gobject_ptr<GtkFileChooserNative>, std::string>
make_file_chooser(GtkWindow* parent, GtkFileChooserAction action, const std::string& title,
                  const nlohmann::json& filters, const std::optional<std::string>& default_path) {
  // Every filter is made before the chooser exists, so one bad entry returns its error with no
  // dialog built. The chooser takes its own references when the filters are added, and these are
  // dropped on return.
  std::vector<gobject_ptr<GtkFileFilter>> made;
  for (const auto& entry : filters) {
    auto filter = make_filter(entry);
    if (!filter) {
      return std::unexpected(filter.error());
    }
    made.push_back(std::move(*filter));
  }
  auto chooser = adopt(gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr));
  auto* as_chooser = GTK_FILE_CHOOSER(chooser.get());
  for (const auto& filter : made) {
    gtk_file_chooser_add_filter(as_chooser, filter.get());
  }
  gtk_file_chooser_set_select_multiple(as_chooser, FALSE);
  // A suggested name and the overwrite question make sense only when saving; for other actions the
  // default path is ignored.
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
    if (default_path && !default_path->empty()) {
      set_start(as_chooser, *default_path);
    }
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
  return chooser;
}

nlohmann::json describe_message_dialog(std::string_view kind, GtkWidget* dialog) {
  gchar* text = nullptr;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  // g_object_get hands over a copy of the text, which must be freed, while the window title
  // further down stays owned by the dialog.
  g_object_get(dialog, "text", &text, "message-type", &type, nullptr);
  gchar_ptr owned(text);
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  return {{"kind", kind},
          {"title", title != nullptr ? title : ""},
          {"message", text != nullptr ? text : ""},
          {"type", type == GTK_MESSAGE_WARNING ? "warning"
                   : type == GTK_MESSAGE_INFO  ? "info"
                                               : "other"}};
}

nlohmann::json describe_choice_dialog(GtkWidget* dialog) {
  auto description = describe_message_dialog("choose", dialog);
  nlohmann::json buttons = nlohmann::json::array();
  // Relies on the ids running from 0 without a gap: with three buttons, ids 0 to 2 are found and 3
  // ends the loop.
  for (gint response = 0;; ++response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (button == nullptr) {
      break;
    }
    const char* label = gtk_button_get_label(GTK_BUTTON(button));
    buttons.push_back(label != nullptr ? label : "");
  }
  description["buttons"] = std::move(buttons);
  return description;
}

nlohmann::json describe_file_chooser(std::string_view kind, GtkFileChooserNative* chooser) {
  auto* as_chooser = GTK_FILE_CHOOSER(chooser);
  nlohmann::json filters = nlohmann::json::array();
  GSList* list = gtk_file_chooser_list_filters(as_chooser);
  for (GSList* item = list; item != nullptr; item = item->next) {
    auto* filter = GTK_FILE_FILTER(item->data);
    const char* name = gtk_file_filter_get_name(filter);
    filters.push_back({{"name", name != nullptr ? name : ""}, {"patterns", filter_patterns(filter)}});
  }
  // Only the list's cells belong to the caller; the filters in it stay with the chooser.
  g_slist_free(list);
  const char* title = gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(chooser));
  nlohmann::json description{
      {"kind", kind},
      {"title", title != nullptr ? title : ""},
      {"filters", std::move(filters)},
      {"selectMultiple", gtk_file_chooser_get_select_multiple(as_chooser) != FALSE},
      {"overwriteConfirmation", gtk_file_chooser_get_do_overwrite_confirmation(as_chooser) != FALSE}};
  // The typed name exists only in a save chooser, so other descriptions have no "currentName".
  if (gtk_file_chooser_get_action(as_chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gchar_ptr name(gtk_file_chooser_get_current_name(as_chooser));
    description["currentName"] = name ? name.get() : "";
  }
  return description;
}

} // namespace korvane::shell::gtk
