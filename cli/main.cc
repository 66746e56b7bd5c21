// srcmap: a listing and cross reference of a BASIC program.
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/run_driver.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  srcmap::Console standard_output(STDOUT_FILENO);
  srcmap::Console screen(STDERR_FILENO);
  return srcmap::RunDriver(args, standard_output, screen);
}
