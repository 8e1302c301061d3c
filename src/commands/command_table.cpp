#include "commands/command_table.hpp"

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "commands/document_commands.hpp"
#include "commands/document_watch.hpp"
#include "commands/draft_queue.hpp"
#include "commands/draft_status.hpp"
#include "commands/file_commands.hpp"
#include "commands/font_list.hpp"
#include "commands/host_document_commands.hpp"
#include "commands/saved_file_recovery.hpp"
#include "commands/settings_commands.hpp"
#include "commands/theme_store.hpp"

namespace korvane::commands {

namespace {

using shell::command_args;
using shell::command_result;

// What the commands share for the life of the handler: the name of the configuration
// folder, the open document, the file named on the command line and the watched
// document's file, how the window's drafts fare and the drafts waiting for the window.
struct command_context {
  std::string identifier;
  std::shared_ptr<host_document> document;
  start_file start{std::nullopt};
  std::shared_ptr<document_watch> watch;
  std::shared_ptr<draft_status> drafts;
  std::shared_ptr<draft_queue> waiting_drafts;
};

// What a row passes to its function, each read from the call's arguments or from the
// shared context. `read` fails with the shell's argument error text.

/// A string argument.
struct text {
  std::string_view key;
  [[nodiscard]] std::expected<std::string, std::string> read(command_context& /*context*/,
                                                             const command_args& args) const {
    return args.string(key);
  }
};

/// A string argument that may be absent or null.
struct optional_text {
  std::string_view key;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> read(command_context& /*context*/,
                                                                            const command_args& args) const {
    return args.optional_string(key);
  }
};

/// A whole-number argument.
struct whole_number {
  std::string_view key;
  [[nodiscard]] std::expected<std::int64_t, std::string> read(command_context& /*context*/,
                                                              const command_args& args) const {
    return args.integer(key);
  }
};

/// Text the editor holds, its lone surrogates made U+FFFD (`command_args::editor_text`).
struct editor_text {
  std::string_view key;
  [[nodiscard]] std::expected<std::string, std::string> read(command_context& /*context*/,
                                                             const command_args& args) const {
    return args.editor_text(key);
  }
};

/// A boolean argument.
struct flag {
  std::string_view key;
  [[nodiscard]] std::expected<bool, std::string> read(command_context& /*context*/, const command_args& args) const {
    return args.boolean(key);
  }
};

/// An array argument, as JSON.
struct json_array {
  std::string_view key;
  [[nodiscard]] std::expected<nlohmann::json, std::string> read(command_context& /*context*/,
                                                                const command_args& args) const {
    return args.array(key);
  }
};

/// A settings record sent by the page, decoded field by field.
struct settings_record {
  std::string_view key;
  [[nodiscard]] std::expected<settings, std::string> read(command_context& /*context*/,
                                                          const command_args& args) const {
    auto object = args.object(key);
    if (!object) {
      return std::unexpected(std::move(object.error()));
    }
    auto record = decode_sent_settings(std::move(*object));
    if (!record) {
      return std::unexpected(shell::argument_error(args.command(), key, record.error()));
    }
    return record;
  }
};

/// A boolean argument that may be absent or null, which counts as false.
struct optional_flag {
  std::string_view key;
  [[nodiscard]] std::expected<bool, std::string> read(command_context& /*context*/, const command_args& args) const {
    auto flag = args.boolean(key);
    if (flag) {
      return flag;
    }
    // The string reader answers nothing for an absent or null key and fails for any other value.
    auto absent = args.optional_string(key);
    if (absent && !*absent) {
      return false;
    }
    return flag;
  }
};

/// The name of the configuration folder.
struct identifier {
  [[nodiscard]] static std::expected<std::string_view, std::string> read(command_context& context,
                                                                         const command_args& /*args*/) {
    return context.identifier;
  }
};

/// A part of the shared context that the command works on.
template <auto member> struct shared {
  using value_type = std::remove_reference_t<decltype(std::declval<command_context&>().*member)>;
  [[nodiscard]] static std::expected<std::reference_wrapper<value_type>, std::string>
  read(command_context& context, const command_args& /*args*/) {
    return std::ref(context.*member);
  }
};

/// The open document as the host keeps it.
struct open_document_copy {
  [[nodiscard]] static std::expected<std::reference_wrapper<host_document>, std::string>
  read(command_context& context, const command_args& /*args*/) {
    return std::ref(*context.document);
  }
};
/// The watched document's file.
struct watch_holder {
  [[nodiscard]] static std::expected<std::reference_wrapper<document_watch>, std::string>
  read(command_context& context, const command_args& /*args*/) {
    return std::ref(*context.watch);
  }
};
/// The file named on the command line.
using start_file_holder = shared<&command_context::start>;
/// A part of the shared context, held by a shared pointer, that the command works on.
template <auto member> struct shared_pointee {
  using value_type = typename std::remove_reference_t<decltype(std::declval<command_context&>().*member)>::element_type;
  [[nodiscard]] static std::expected<std::reference_wrapper<value_type>, std::string>
  read(command_context& context, const command_args& /*args*/) {
    return std::ref(*(context.*member));
  }
};
/// How the window's drafts fare.
using drafts_holder = shared_pointee<&command_context::drafts>;
/// The drafts waiting for the window to be shown.
using waiting_drafts_holder = shared_pointee<&command_context::waiting_drafts>;

// A command with its arguments still undecoded.
using table_entry = std::function<command_result(command_context& context, const command_args& args)>;

// The value an input reads.
template <typename Input>
using input_value = typename decltype(std::declval<const Input&>().read(
    std::declval<command_context&>(), std::declval<const command_args&>()))::value_type;

// Reads one input into `slot`; on failure keeps its text in `failure`.
template <typename Input, typename Value>
bool read_into(const Input& input, command_context& context, const command_args& args, std::optional<Value>& slot,
               std::string& failure) {
  auto value = input.read(context, args);
  if (!value) {
    failure = std::move(value.error());
    return false;
  }
  slot.emplace(std::move(*value));
  return true;
}

// Reads every input in order into `values`, stopping at the first that fails.
template <typename... Inputs, std::size_t... index>
bool read_all(const std::tuple<Inputs...>& inputs, command_context& context, const command_args& args,
              std::tuple<std::optional<input_value<Inputs>>...>& values, std::string& failure,
              std::index_sequence<index...> /*order*/) {
  return (read_into(std::get<index>(inputs), context, args, std::get<index>(values), failure) && ...);
}

// A row's entry: reads `inputs` in the order given, stops at the first that fails,
// and only then calls `function` with the values.
template <typename Function, typename... Inputs> table_entry decoded(Function function, Inputs... inputs) {
  return
      [function, inputs = std::tuple(inputs...)](command_context& context, const command_args& args) -> command_result {
        std::tuple<std::optional<input_value<Inputs>>...> values;
        std::string failure;
        if (!read_all(inputs, context, args, values, failure, std::index_sequence_for<Inputs...>{})) {
          return std::unexpected(std::move(failure));
        }
        return std::apply([&](auto&... value) { return function(std::move(*value)...); }, values);
      };
}

const std::map<std::string, table_entry, std::less<>>& command_table() {
  static const std::map<std::string, table_entry, std::less<>> table = {
      {"read_file", decoded(read_file, text{"path"})},
      {"write_file", decoded(write_file, identifier{}, text{"path"}, text{"content"})},
      {"open_document", decoded(open_document, identifier{}, open_document_copy{}, watch_holder{}, text{"path"},
                                optional_text{"encoding"})},
      {"save_document",
       decoded(save_document, identifier{}, open_document_copy{}, watch_holder{}, text{"path"}, whole_number{"version"},
               text{"encoding"}, text{"lineEnding"}, optional_flag{"overwrite"})},
      {"watch_document", decoded(watch_document, watch_holder{}, optional_text{"path"})},
      {"read_opened_piece",
       decoded(read_opened_piece, open_document_copy{}, whole_number{"document"}, whole_number{"index"})},
      {"adopt_document", decoded(adopt_document, open_document_copy{}, whole_number{"document"},
                                 whole_number{"version"}, optional_text{"path"}, text{"encoding"}, text{"lineEnding"})},
      {"replace_document", decoded(replace_document, open_document_copy{}, whole_number{"version"}, editor_text{"text"},
                                   optional_text{"path"}, text{"encoding"}, text{"lineEnding"}, flag{"dirty"})},
      {"change_document", decoded(change_document, open_document_copy{}, whole_number{"base"}, whole_number{"version"},
                                  json_array{"changes"}, whole_number{"cursor"})},
      {"describe_document", decoded(describe_document, open_document_copy{}, optional_text{"path"}, text{"encoding"},
                                    text{"lineEnding"}, flag{"dirty"})},
      {"recover_document", decoded(recover_document, open_document_copy{})},
      {"recover_saved_file", decoded(recover_saved_file, open_document_copy{})},
      {"get_settings", decoded(get_settings, identifier{})},
      {"save_settings", decoded(save_settings, identifier{}, settings_record{"settings"})},
      {"get_config_dir", decoded(get_config_dir, identifier{})},
      {"list_system_fonts", decoded(list_system_fonts)},
      {"list_custom_themes", decoded(list_custom_themes, identifier{})},
      {"load_custom_theme", decoded(load_custom_theme, identifier{}, text{"filename"})},
      {"save_custom_theme", decoded(save_custom_theme, identifier{}, text{"filename"}, text{"content"})},
      {"delete_custom_theme", decoded(delete_custom_theme, identifier{}, text{"filename"})},
      {"import_theme_file", decoded(import_theme_file, text{"path"})},
      {"export_theme_file", decoded(export_theme_file, identifier{}, text{"path"}, text{"content"})},
      {"take_start_file", decoded(take_start_file, start_file_holder{})},
      {"get_draft_status", decoded(get_draft_status, drafts_holder{})},
      {"take_waiting_drafts", decoded(take_waiting_drafts, waiting_drafts_holder{})},
      {"open_waiting_drafts", decoded(open_waiting_drafts, waiting_drafts_holder{})},
  };
  return table;
}

} // namespace

shell::command_handler command_handler(std::string app_identifier, std::optional<std::string> start_path,
                                       std::shared_ptr<host_document> document, event_sink events) {
  return command_handler(std::move(app_identifier), start_file(std::move(start_path)),
                         document ? std::move(document) : std::make_shared<host_document>(),
                         std::make_shared<document_watch>(std::move(events)));
}

shell::command_handler command_handler(std::string app_identifier, start_file start,
                                       std::shared_ptr<host_document> document, std::shared_ptr<document_watch> watch,
                                       std::shared_ptr<draft_status> drafts,
                                       std::shared_ptr<draft_queue> waiting_drafts) {
  auto context = std::make_shared<command_context>();
  context->identifier = std::move(app_identifier);
  context->document = std::move(document);
  context->start = std::move(start);
  context->watch = std::move(watch);
  context->drafts = drafts ? std::move(drafts) : std::make_shared<draft_status>();
  context->waiting_drafts = waiting_drafts
                                ? std::move(waiting_drafts)
                                : std::make_shared<draft_queue>(std::vector<draft_summary>{}, false,
                                                                [](const std::vector<std::string>& /*ids*/) {});
  context->start.begin_opening(context->identifier, context->document, context->watch);
  return [context](std::string_view name, const command_args& args) -> std::optional<command_result> {
    const auto& table = command_table();
    const auto entry = table.find(name);
    if (entry == table.end()) {
      return std::nullopt;
    }
    return entry->second(*context, args);
  };
}

} // namespace korvane::commands
