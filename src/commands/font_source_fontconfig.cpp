#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "commands/font_list.hpp"
#include "files/utf8.hpp"

namespace korvane::commands {

namespace {

struct config_free {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct pattern_free {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct object_set_free {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct font_set_free {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// Fontconfig's names for a face's plain style. The registry names a plain face by
// its family alone, so these styles add nothing to the registry-style name.
bool is_plain_style(std::string_view style) {
  return style == "Regular" || style == "Book" || style == "Roman" || style == "Normal";
}

// The folders where a user installs fonts for themselves alone, as fontconfig's
// usual configuration names them, each also with its links resolved. Their fonts
// are not the machine's.
std::vector<std::string> user_font_folders() {
  std::vector<std::string> named;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
    named.push_back(std::string(data) + "/fonts");
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    named.push_back(std::string(home) + "/.local/share/fonts");
    named.push_back(std::string(home) + "/.fonts");
  }
  std::vector<std::string> folders = named;
  for (const std::string& folder : named) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
    if (resolved) {
      folders.emplace_back(resolved.get());
    }
  }
  return folders;
}

bool lies_in_any(std::string_view file, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (file.starts_with(folder) && file.size() > folder.size() && file[folder.size()] == '/') {
      return true;
    }
  }
  return false;
}

} // namespace

std::vector<std::string> registered_font_names() {
  std::vector<std::string> names;
  // A configuration of its own for every call, read afresh and destroyed after, so
  // that fonts installed since the last call are seen and nothing stays in memory.
  const std::unique_ptr<FcConfig, config_free> config(FcInitLoadConfigAndFonts());
  const std::unique_ptr<FcPattern, pattern_free> pattern(FcPatternCreate());
  const std::unique_ptr<FcObjectSet, object_set_free> objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, nullptr));
  if (!config || !pattern || !objects) {
    return names;
  }
  const std::unique_ptr<FcFontSet, font_set_free> fonts(FcFontList(config.get(), pattern.get(), objects.get()));
  if (!fonts) {
    return names;
  }
  const std::vector<std::string> user_folders = user_font_folders();
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file != nullptr &&
        lies_in_any(reinterpret_cast<const char*>(file), user_folders)) {
      continue;
    }
    FcChar8* family = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr) {
      continue;
    }
    std::string name(reinterpret_cast<const char*>(family));
    FcChar8* style = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &style) == FcResultMatch && style != nullptr) {
      const std::string_view style_name(reinterpret_cast<const char*>(style));
      if (!is_plain_style(style_name)) {
        name += ' ';
        name += style_name;
      }
    }
    // A font file may carry a name that is not UTF-8; the page must still get text.
    names.push_back(files::to_utf8_lossy(name));
  }
  return names;
}

} // namespace korvane::commands
