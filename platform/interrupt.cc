#include "platform/interrupt.h"

#include <signal.h>

#include <csignal>

namespace srcmap {
namespace {

// The program's one true global: set by the handler, read by the run.
volatile std::sig_atomic_t interrupt_requested = 0;

// Guards may nest; only the outermost one installs and restores.
int guard_depth = 0;
struct sigaction previous_action;

// The interrupt key's handler: it only notes the request; the run notices
// it between lines and when a blocked read or write returns.
extern "C" void BreakHandler(int) { interrupt_requested = 1; }

}  // namespace

InterruptGuard::InterruptGuard() {
  if (guard_depth++ > 0) return;
  interrupt_requested = 0;
  struct sigaction action {};
  action.sa_handler = BreakHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocked reads and writes return
  sigaction(SIGINT, &action, &previous_action);
}

InterruptGuard::~InterruptGuard() {
  if (--guard_depth > 0) return;
  sigaction(SIGINT, &previous_action, nullptr);
}

BrokenPipeGuard::BrokenPipeGuard() : previous_{} {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous_);
}

BrokenPipeGuard::~BrokenPipeGuard() { sigaction(SIGPIPE, &previous_, nullptr); }

bool InterruptRequested() { return interrupt_requested != 0; }

}  // namespace srcmap
