#pragma once
// The GTK dialogs behind the dialogs service, and their descriptions as read back
// from the widgets (what the automation log reports).

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "shell/gtk/gobject_ptr.hpp"

namespace korvane::shell::gtk {

/// A modal message dialog over `parent`; the caller connects "response" and shows it.
[[nodiscard]] GtkWidget* make_message_dialog(GtkWindow* parent, const std::string& title, const std::string& text,
                                             GtkMessageType type, GtkButtonsType buttons);

/// A modal question over `parent` whose buttons carry `labels` (mnemonics marked
/// with "_"), in that order; each answers its index as the response, and
/// `default_index` is the one Return presses. Escape or closing the box answers a
/// negative response, which the caller takes as the safe choice.
[[nodiscard]] GtkWidget* make_choice_dialog(GtkWindow* parent, const std::string& title, const std::string& text,
                                            GtkMessageType type, const std::vector<std::string>& labels,
                                            int default_index);

/// An open or save chooser over `parent` with `filters` (an ordered array of
/// {name, extensions}; the extension "*" matches any file) and single selection.
/// A save chooser asks before it overwrites and starts at `default_path` (a file
/// name, or a path whose folder it opens). Fails on filters of the wrong shape.
[[nodiscard]] std::expected<gobject_ptr<GtkFileChooserNative>, std::string>
make_file_chooser(GtkWindow* parent, GtkFileChooserAction action, const std::string& title,
                  const nlohmann::json& filters, const std::optional<std::string>& default_path);

/// {kind, title, message, type} of a message dialog, read from the widget.
[[nodiscard]] nlohmann::json describe_message_dialog(std::string_view kind, GtkWidget* dialog);

/// describe_message_dialog's fields and `buttons`, the labels of a choice dialog's buttons in order.
[[nodiscard]] nlohmann::json describe_choice_dialog(GtkWidget* dialog);

/// {kind, title, filters: [{name, patterns}], currentName, overwriteConfirmation, selectMultiple}
/// of a file chooser, read from the widget.
[[nodiscard]] nlohmann::json describe_file_chooser(std::string_view kind, GtkFileChooserNative* chooser);

} // namespace korvane::shell::gtk
