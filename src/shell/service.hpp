#pragma once
// A shell service as every backend sees it: something that answers the shell calls
// it owns (names beginning "shell:").

#include <functional>
#include <string_view>

#include "shell/command.hpp"

namespace korvane::shell {

/// Sends a call's answer back to the page; may be called later, but only once.
using reply_fn = std::function<void(command_result)>;

/// One registered shell service.
class service {
public:
  virtual ~service() = default;
  /// Answers a shell call; returns false for a name that is not its own.
  virtual bool handle(std::string_view name, const command_args& args, const reply_fn& reply) = 0;
  /// The page was loaded again after its process ended; most services keep nothing of it.
  virtual void page_reloaded() {}
};

} // namespace korvane::shell
