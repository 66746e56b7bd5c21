// srcmap: a listing and cross reference of a BASIC program.
#include <string>
#include <vector>

#include "cli/run_driver.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  srcmap::Console screen;
  return srcmap::RunDriver(args, screen);
}
