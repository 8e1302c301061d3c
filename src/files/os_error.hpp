#pragma once
// Operating-system failures as the page reads them: the system's message for the
// error code, a blank, and "(os error N)".

#include <string>

namespace korvane::files {

/// The text for the system error `code`, such as
/// "No such file or directory (os error 2)".
[[nodiscard]] std::string os_error_text(int code);

/// The text for the calling thread's last system error.
[[nodiscard]] std::string last_os_error_text();

/// The system's text for memory that cannot be had, such as
/// "Cannot allocate memory (os error 12)".
[[nodiscard]] std::string out_of_memory_text();

} // namespace korvane::files
