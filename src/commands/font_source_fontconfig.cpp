#include <fontconfig/fontconfig.h>

#include <memory>

#include "commands/font_list.hpp"

namespace korvane::commands {

namespace {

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

} // namespace

std::vector<std::string> registered_font_names() {
  std::vector<std::string> names;
  if (FcInit() == FcFalse) {
    return names;
  }
  const std::unique_ptr<FcPattern, pattern_free> pattern(FcPatternCreate());
  const std::unique_ptr<FcObjectSet, object_set_free> objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, nullptr));
  if (!pattern || !objects) {
    return names;
  }
  const std::unique_ptr<FcFontSet, font_set_free> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!fonts) {
    return names;
  }
  for (int i = 0; i < fonts->nfont; ++i) {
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
    names.push_back(std::move(name));
  }
  return names;
}

} // namespace korvane::commands
