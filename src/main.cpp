// korvane: a design-focused lightweight text editor. The command line is not read.
#include "app/start.hpp"

int main() {
  return korvane::app::run();
}
