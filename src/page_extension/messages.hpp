#pragma once
// The messages the window sends to its page's web process extension
// (page_extension.cpp), by name.

namespace korvane::page_extension {

/// The page let go of something large (a document it replaced): the extension has the
/// script engine collect its garbage at once. An idle page allocates nothing, so the
/// engine would otherwise keep the memory of the last document's text for a minute or more.
inline constexpr const char* collect_garbage_message = "korvane.collect-garbage";

} // namespace korvane::page_extension
