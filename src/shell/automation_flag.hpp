#pragma once
// The one rule that decides whether a process runs under WebDriver.

namespace korvane::shell {

/// True only for the exact text "1" (the value of KORVANE_AUTOMATION); any other
/// text, an empty one or none at all (null) leaves automation and every test seam
/// it opens off.
[[nodiscard]] bool automation_flag_on(const char* value);

} // namespace korvane::shell
