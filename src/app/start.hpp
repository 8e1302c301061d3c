#pragma once

namespace korvane::app {

/// The whole start sequence: services, command handler, context, build, event
/// loop. Answers the process exit status.
int run();

} // namespace korvane::app
