// The dialogs service: the Yes/No question box, the question whose buttons name
// their actions, the message box, the open and save
// dialogs, and the shell's own boxes in place of the page's alert and confirm
// (taken over through the web view's "script-dialog" signal, so the page needs
// no injected script). Every dialog is shown without a nested main loop and
// answers the page from its "response" handler.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "shell/gtk/dialog_parts.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/service_factories.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/path_text.hpp"

namespace korvane::shell::gtk {
namespace {

constexpr std::string_view dialog_prefix = "shell:dialog.";
constexpr std::string_view automation_prefix = "shell:automation.";

/// Under WebDriver (KORVANE_AUTOMATION=1) tests may queue the answer of the next
/// dialog of a kind; the dialog is then built, logged and answered without being
/// shown. Every dialog, shown or not, is logged as read back from its widget.
struct automation_seam {
  // The transparent comparator lets take() look a kind up by string_view without building a
  // string. Each kind has its own queue, so an answer queued for "save" never meets an "open"
  // dialog.
  std::map<std::string, std::deque<nlohmann::json>, std::less<>> answers;
  nlohmann::json log = nlohmann::json::array();

  // Removes and returns the oldest queued answer of a kind, so two answers queued for "ask" serve
  // two boxes in that order. A queued JSON null is still an answer (a cancelled file dialog, say);
  // only std::nullopt means that nothing is queued.
  std::optional<nlohmann::json> take(std::string_view kind) {
    const auto it = answers.find(kind);
    // A kind stays in the map after its last answer is taken, so an empty queue has to be checked
    // as well as a missing one.
    if (it == answers.end() || it->second.empty()) {
      return std::nullopt;
    }
    auto answer = std::move(it->second.front());
    it->second.pop_front();
    return answer;
  }
};

// Carries the reply from ask() to the "response" handler, which runs long after ask() has
// returned. It lives on the heap and the handler deletes it, so a dialog may answer only once.
struct pending_question {
  reply_fn reply;
};

/// A question with named buttons: a response that is no button's (Escape, the
/// box closed) answers the safe choice.
struct pending_choice {
  reply_fn reply;
  std::int64_t buttons;
  std::int64_t safe;
};

// Also owns the chooser: a GtkFileChooserNative is not a widget and no window keeps it alive, so
// without this reference it would vanish as soon as the function that showed it returned.
struct pending_chooser {
  reply_fn reply;
  gobject_ptr<GtkFileChooserNative> chooser;
};

using script_dialog_ptr = glib_ptr<WebKitScriptDialog, webkit_script_dialog_unref>;

// Holds its own reference to WebKit's dialog, which must outlive the signal emission that
// delivered it, until the user has answered.
struct pending_script_dialog {
  script_dialog_ptr dialog;
};

// Only the Yes button answers true; No, Escape and closing the box all arrive as other responses
// and answer false.
void on_question_response(GtkDialog* dialog, gint response, pending_question* pending) {
  pending->reply(response == GTK_RESPONSE_YES);
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_choice_response(GtkDialog* dialog, gint response, pending_choice* pending) {
  // GTK's built-in responses are negative while the buttons answer their index, so the range check
  // tells them apart. With three buttons and a safe choice of 2, response 1 answers 1, and
  // GTK_RESPONSE_DELETE_EVENT (-4) answers 2.
  pending->reply(response >= 0 && response < pending->buttons ? response : pending->safe);
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

/// The labels of a question's buttons: two to four non-empty texts.
std::expected<std::vector<std::string>, std::string> button_labels(const nlohmann::json& buttons) {
  constexpr std::size_t fewest = 2;
  constexpr std::size_t most = 4;
  if (buttons.size() < fewest || buttons.size() > most) {
    return std::unexpected("expected two to four button labels");
  }
  std::vector<std::string> labels;
  for (const auto& label : buttons) {
    // The type is tested first because get_ref throws on a value that is not a string.
    if (!label.is_string() || label.get_ref<const std::string&>().empty()) {
      return std::unexpected("a button label must be a non-empty text");
    }
    labels.push_back(label.get<std::string>());
  }
  return labels;
}

// Answers the chosen path as text, or null when the user cancels. Nothing is destroyed by hand
// here: deleting `pending` drops the chooser reference it owns.
void on_chooser_response(GtkNativeDialog* /*dialog*/, gint response, pending_chooser* pending) {
  nlohmann::json path = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    // GTK returns null when the selection has no local file name; the page then gets the same null
    // as for a cancelled dialog.
    gchar_ptr name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(pending->chooser.get())));
    if (name) {
      path = path_to_text(name.get());
    }
  }
  pending->reply(std::move(path));
  delete pending;
}

/// The open dialog's encoding choice: its id, and the id of the option that leaves
/// the encoding to detection (no encoding has that name).
constexpr const char* encoding_choice_id = "encoding";
// The option's id and not its label is compared later, so the label can be in any language without
// changing the answer.
constexpr const char* detected_encoding_option = "detected";

/// Answers the open dialog with an encoding choice: the path and the chosen encoding's
/// name (null: detect it), or null when cancelled.
void on_encoding_chooser_response(GtkNativeDialog* /*dialog*/, gint response, pending_chooser* pending) {
  nlohmann::json answer = nullptr;
  auto* chooser = GTK_FILE_CHOOSER(pending->chooser.get());
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar_ptr name(gtk_file_chooser_get_filename(chooser));
    if (name) {
      const char* choice = gtk_file_chooser_get_choice(chooser, encoding_choice_id);
      // A missing choice counts as detection, which also keeps a null pointer out of the
      // string_view.
      const bool detected = choice == nullptr || std::string_view(choice) == detected_encoding_option;
      answer = {{"path", path_to_text(name.get())}, {"encoding", detected ? nlohmann::json(nullptr) : choice}};
    }
  }
  pending->reply(std::move(answer));
  delete pending;
}

void on_script_dialog_response(GtkDialog* dialog, gint response, pending_script_dialog* pending) {
  auto* script_dialog = pending->dialog.get();
  // Only a confirm has a yes or no to set; an alert is just closed. The result has to be set
  // before the close, since closing lets the page's waiting script go on with whatever is set by
  // then.
  if (webkit_script_dialog_get_dialog_type(script_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK ? TRUE : FALSE);
  }
  webkit_script_dialog_close(script_dialog);
  // Drops the reference taken in on_script_dialog, after the last use of `script_dialog`, which is
  // only a borrowed pointer into `pending`.
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

class dialogs_service final : public service {
public:
  explicit dialogs_service(service_host& host) : host_(host) {
    // The seam exists only under automation. Without it seam_answer() always says to show the
    // dialog, and automation commands are not recognised at all.
    if (automation_requested()) {
      seam_.emplace();
    }
    // The signal holds a bare `this`, which is why the service can't be copied and why the
    // destructor disconnects it. The view must still exist when the service is destroyed.
    g_signal_connect(host_.view, "script-dialog", G_CALLBACK(on_script_dialog), this);
  }
  dialogs_service(const dialogs_service&) = delete;
  dialogs_service& operator=(const dialogs_service&) = delete;
  ~dialogs_service() override { g_signal_handlers_disconnect_by_data(host_.view, this); }

  // True means that the command belongs to this service, even when its arguments are bad: the
  // error then goes through `reply`. False means that nothing was replied and the command is not
  // one of these. A true result doesn't mean that the user has answered yet.
  bool handle(std::string_view name, const command_args& args, const reply_fn& reply) override {
    // Without a seam an automation command falls through to the next test, fails its prefix too
    // and returns false, like any unknown command.
    if (name.starts_with(automation_prefix) && seam_) {
      return handle_automation(*seam_, name.substr(automation_prefix.size()), args, reply);
    }
    if (!name.starts_with(dialog_prefix)) {
      return false;
    }
    // "shell:dialog.ask" leaves "ask".
    const auto operation = name.substr(dialog_prefix.size());
    if (operation == "ask") {
      ask(args, reply);
    } else if (operation == "choose") {
      ask_choice(args, reply);
    } else if (operation == "message") {
      message(args, reply);
    } else if (operation == "open") {
      choose(GTK_FILE_CHOOSER_ACTION_OPEN, args, reply);
    } else if (operation == "open_with_encoding") {
      choose_with_encoding(args, reply);
    } else if (operation == "save") {
      choose(GTK_FILE_CHOOSER_ACTION_SAVE, args, reply);
    } else {
      return false;
    }
    return true;
  }

private:
  void ask(const command_args& args, const reply_fn& reply) {
    auto text = args.string("message");
    auto title = args.optional_string("title");
    auto kind = args.optional_string("kind");
    // The arguments are all read first and the first failure in reading order is the one reported,
    // so each call replies with one error at most.
    if (!text || !title || !kind) {
      reply(std::unexpected(!text ? text.error() : !title ? title.error() : kind.error()));
      return;
    }
    const std::string kind_name = kind->value_or("info");
    if (kind_name != "warning" && kind_name != "info") {
      reply(std::unexpected(argument_error(args.command(), "kind", "expected \"warning\" or \"info\"")));
      return;
    }
    // The dialog is built before the seam is asked, since its log entry is read from the widget
    // even when a queued answer means it will never be shown.
    GtkWidget* dialog =
        make_message_dialog(host_.window, title->value_or(host_.ctx->product_name), *text,
                            kind_name == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO, GTK_BUTTONS_YES_NO);
    // A queued answer that is not a boolean counts as No; the type test comes first because
    // get<bool> would throw on it.
    if (auto answer = seam_answer("ask", describe_message_dialog("ask", dialog))) {
      gtk_widget_destroy(dialog);
      reply(answer->is_boolean() && answer->get<bool>());
      return;
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_question_response), new pending_question{reply});
    gtk_widget_show(dialog);
  }

  /// A question whose buttons name their actions; answers the index of the one pressed.
  /// `cancel` is the safe choice that Escape answers, `default` the one Return presses.
  void ask_choice(const command_args& args, const reply_fn& reply) {
    auto text = args.string("message");
    auto title = args.optional_string("title");
    auto kind = args.optional_string("kind");
    auto buttons = args.array("buttons");
    auto safe = args.integer("cancel");
    auto preferred = args.integer("default");
    if (!text || !title || !kind || !buttons || !safe || !preferred) {
      reply(std::unexpected(!text      ? text.error()
                            : !title   ? title.error()
                            : !kind    ? kind.error()
                            : !buttons ? buttons.error()
                            : !safe    ? safe.error()
                                       : preferred.error()));
      return;
    }
    const std::string kind_name = kind->value_or("info");
    if (kind_name != "warning" && kind_name != "info") {
      reply(std::unexpected(argument_error(args.command(), "kind", "expected \"warning\" or \"info\"")));
      return;
    }
    auto labels = button_labels(*buttons);
    if (!labels) {
      reply(std::unexpected(argument_error(args.command(), "buttons", labels.error())));
      return;
    }
    const auto count = static_cast<std::int64_t>(labels->size());
    // Both indices are checked against the real number of buttons, and the key names the faulty
    // argument in the error. With three labels 0 to 2 pass and 3 is refused. The check also keeps
    // the later narrowing of `preferred` to int from losing anything.
    for (const auto& [key, index] : {std::pair{"cancel", *safe}, std::pair{"default", *preferred}}) {
      if (index < 0 || index >= count) {
        reply(std::unexpected(argument_error(args.command(), key, "expected the index of a button")));
        return;
      }
    }
    GtkWidget* dialog = make_choice_dialog(host_.window, title->value_or(host_.ctx->product_name), *text,
                                           kind_name == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO, *labels,
                                           static_cast<int>(*preferred));
    if (auto answer = seam_answer("choose", describe_choice_dialog(dialog))) {
      gtk_widget_destroy(dialog);
      // The queue accepts any integer because it can't know how many buttons the next question
      // will have, so the range is checked here. With three buttons a queued 7 answers the safe
      // choice, as Escape would.
      const bool button =
          answer->is_number_integer() && answer->get<std::int64_t>() >= 0 && answer->get<std::int64_t>() < count;
      reply(button ? answer->get<std::int64_t>() : *safe);
      return;
    }
    // `count` and `safe` travel with the reply because the response handler sees only the dialog
    // and a response number.
    auto* pending = new pending_choice{.reply = reply, .buttons = count, .safe = *safe};
    g_signal_connect(dialog, "response", G_CALLBACK(on_choice_response), pending);
    gtk_widget_show(dialog);
  }

  /// The caller is answered at once; the box stays until the user dismisses it.
  void message(const command_args& args, const reply_fn& reply) {
    auto text = args.string("message");
    if (!text) {
      reply(std::unexpected(text.error()));
      return;
    }
    GtkWidget* dialog =
        make_message_dialog(host_.window, host_.ctx->product_name, *text, GTK_MESSAGE_INFO, GTK_BUTTONS_OK);
    // Only the presence of a queued answer matters here, not its value, since a box with one
    // button has nothing to choose.
    if (seam_answer("message", describe_message_dialog("message", dialog))) {
      gtk_widget_destroy(dialog);
    } else {
      // The handler is gtk_widget_destroy itself: the dialog arrives as its first argument and the
      // remaining signal arguments are ignored. Nothing is pending, as the reply doesn't wait for
      // the user.
      g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
      gtk_widget_show(dialog);
    }
    reply(nullptr);
  }

  void choose(GtkFileChooserAction action, const command_args& args, const reply_fn& reply) {
    const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    auto filters = args.array("filters");
    // Starts as a success holding no path, so that an open dialog, which takes no `default_path`,
    // passes the check below without the argument being read.
    std::expected<std::optional<std::string>, std::string> default_path = std::optional<std::string>{};
    if (save) {
      default_path = args.optional_string("default_path");
    }
    if (!filters || !default_path) {
      reply(std::unexpected(!filters ? filters.error() : default_path.error()));
      return;
    }
    auto chooser = make_file_chooser(host_.window, action, save ? "Save File" : "Open File", *filters, *default_path);
    if (!chooser) {
      reply(std::unexpected(argument_error(args.command(), "filters", chooser.error())));
      return;
    }
    const std::string_view kind = save ? "save" : "open";
    // On a queued answer the chooser is released when this function returns, without having been
    // shown. An answer that is not a text is passed on as null, the same as a cancel.
    if (auto answer = seam_answer(kind, describe_file_chooser(kind, chooser->get()))) {
      reply(answer->is_string() ? *answer : nlohmann::json(nullptr));
      return;
    }
    // The raw pointer is taken before the chooser moves into `pending`, after which `chooser` no
    // longer holds it. It stays valid because `pending` now owns the object.
    auto* dialog = GTK_NATIVE_DIALOG(chooser->get());
    auto* pending = new pending_chooser{reply, std::move(*chooser)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
    gtk_native_dialog_show(dialog);
  }

  /// The open dialog with a choice of encoding beside the file list: `automatic`
  /// names the option that leaves it to detection, `encodings` the others.
  void choose_with_encoding(const command_args& args, const reply_fn& reply) {
    auto filters = args.array("filters");
    auto label = args.string("label");
    auto automatic = args.string("automatic");
    auto encodings = args.array("encodings");
    if (!filters || !label || !automatic || !encodings) {
      reply(std::unexpected(!filters     ? filters.error()
                            : !label     ? label.error()
                            : !automatic ? automatic.error()
                                         : encodings.error()));
      return;
    }
    auto chooser = make_file_chooser(host_.window, GTK_FILE_CHOOSER_ACTION_OPEN, "Open File", *filters, std::nullopt);
    if (!chooser) {
      reply(std::unexpected(argument_error(args.command(), "filters", chooser.error())));
      return;
    }
    // The choice must be in place before the description is read, as the log reports the option
    // chosen at the start.
    if (!add_encoding_choice(GTK_FILE_CHOOSER(chooser->get()), *label, *automatic, *encodings)) {
      reply(std::unexpected(argument_error(args.command(), "encodings", "expected an array of names")));
      return;
    }
    // Logged and answered under the kind "open", so tests queue answers for this dialog and the
    // plain open dialog in the same way.
    nlohmann::json description = describe_file_chooser("open", chooser->get());
    description["encodingChoice"] = gtk_file_chooser_get_choice(GTK_FILE_CHOOSER(chooser->get()), encoding_choice_id);
    description["encodings"] = *encodings;
    if (auto answer = seam_answer("open", std::move(description))) {
      // A queued path is wrapped to match what on_encoding_chooser_response sends; its encoding is
      // null, so a queued answer always stands for detection.
      reply(answer->is_string() ? nlohmann::json{{"path", *answer}, {"encoding", nullptr}} : nlohmann::json(nullptr));
      return;
    }
    auto* dialog = GTK_NATIVE_DIALOG(chooser->get());
    auto* pending = new pending_chooser{reply, std::move(*chooser)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_encoding_chooser_response), pending);
    gtk_native_dialog_show(dialog);
  }

  /// Adds the encoding choice to `chooser`, the detecting option first and chosen;
  /// false when `encodings` holds anything but names.
  static bool add_encoding_choice(GtkFileChooser* chooser, const std::string& label, const std::string& automatic,
                                  const nlohmann::json& encodings) {
    // The two lists run in parallel, ids and labels at the same index. With `encodings` ["UTF-8"]
    // the ids are "detected" and "UTF-8", and the labels are `automatic` and "UTF-8".
    std::vector<std::string> names{detected_encoding_option};
    std::vector<std::string> labels{automatic};
    for (const auto& encoding : encodings) {
      if (!encoding.is_string()) {
        // Returns before the chooser is touched, so a refused list leaves no half-made choice
        // behind.
        return false;
      }
      names.push_back(encoding.get<std::string>());
      labels.push_back(encoding.get<std::string>());
    }
    // GTK takes C arrays that end in a null pointer. The pointers refer into the strings of
    // `texts`, so the vector passed in must stay alive and unchanged while the list is in use; a
    // temporary would leave them dangling.
    const auto pointers = [](const std::vector<std::string>& texts) {
      std::vector<const char*> list;
      list.reserve(texts.size() + 1);
      for (const auto& text : texts) {
        list.push_back(text.c_str());
      }
      list.push_back(nullptr);
      return list;
    };
    auto name_list = pointers(names);
    auto label_list = pointers(labels);
    gtk_file_chooser_add_choice(chooser, encoding_choice_id, label.c_str(), name_list.data(), label_list.data());
    gtk_file_chooser_set_choice(chooser, encoding_choice_id, detected_encoding_option);
    return true;
  }

  static gboolean on_script_dialog(WebKitWebView* /*view*/, WebKitScriptDialog* script_dialog, dialogs_service* self) {
    const auto type = webkit_script_dialog_get_dialog_type(script_dialog);
    // FALSE leaves the other kinds, such as a prompt, to WebKit's own dialogs.
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) {
      return FALSE;
    }
    const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    GtkWidget* dialog = make_message_dialog(
        self->host_.window, self->host_.ctx->product_name, webkit_script_dialog_get_message(script_dialog),
        confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK);
    if (confirm) {
      // As in a browser, Return accepts a confirm.
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    }
    const std::string_view kind = confirm ? "confirm" : "alert";
    // Answered within the signal, so no reference is taken and no explicit close is needed:
    // returning TRUE tells WebKit that the dialog has been dealt with.
    if (auto answer = self->seam_answer(kind, describe_message_dialog(kind, dialog))) {
      gtk_widget_destroy(dialog);
      if (confirm) {
        webkit_script_dialog_confirm_set_confirmed(script_dialog, answer->is_boolean() && answer->get<bool>());
      }
      return TRUE;
    }
    // Taking a reference tells WebKit that the answer comes later. The page's script stays blocked
    // until on_script_dialog_response closes the dialog.
    g_signal_connect(dialog, "response", G_CALLBACK(on_script_dialog_response),
                     new pending_script_dialog{script_dialog_ptr(webkit_script_dialog_ref(script_dialog))});
    gtk_widget_show(dialog);
    return TRUE;
  }

  // Decides whether a dialog is shown: std::nullopt means show it, anything else is the answer to
  // use instead. Each call under automation uses up at most one queued answer and adds one log
  // entry, so it must be called once per dialog.
  std::optional<nlohmann::json> seam_answer(std::string_view kind, nlohmann::json description) {
    if (!seam_) {
      return std::nullopt;
    }
    auto answer = seam_->take(kind);
    // Says how the dialog was dealt with, not what was answered; the entry is written before a
    // shown dialog gets its response.
    description["answered"] = answer ? "queued" : "shown";
    seam_->log.push_back(std::move(description));
    return answer;
  }

  static bool handle_automation(automation_seam& seam, std::string_view operation, const command_args& args,
                                const reply_fn& reply) {
    if (operation == "dialog_log") {
      // Sends the whole log since the service was made; reading it doesn't clear it.
      reply(seam.log);
    } else if (operation == "queue_dialog_answer") {
      auto kind = args.string("kind");
      if (!kind) {
        reply(std::unexpected(kind.error()));
        return true;
      }
      // Yes/No boxes take a boolean `value`, named-button questions a button's index, file
      // dialogs a path or null; boxes with one button none.
      nlohmann::json value = nullptr;
      if (*kind == "choose") {
        auto index = args.integer("value");
        if (!index) {
          reply(std::unexpected(index.error()));
          return true;
        }
        value = *index;
      } else if (*kind == "ask" || *kind == "confirm") {
        auto yes = args.boolean("value");
        if (!yes) {
          reply(std::unexpected(yes.error()));
          return true;
        }
        value = *yes;
      } else if (*kind == "open" || *kind == "save") {
        auto path = args.optional_string("value");
        if (!path) {
          reply(std::unexpected(path.error()));
          return true;
        }
        // An absent or null path leaves `value` null, which plays a cancelled file dialog when it
        // is taken.
        if (const auto& chosen = path.value(); chosen.has_value()) {
          value = chosen.value();
        }
      }
      // The first answer of a kind creates its queue; later ones line up behind it.
      seam.answers[*kind].push_back(std::move(value));
      reply(nullptr);
    } else {
      return false;
    }
    return true;
  }

  // Kept as a reference, so the host must outlive the service.
  service_host& host_;
  std::optional<automation_seam> seam_;
};

} // namespace

std::unique_ptr<service> make_dialogs_service(service_host& host) {
  return std::make_unique<dialogs_service>(host);
}

} // namespace korvane::shell::gtk
