#include "platform/interrupt.h"

#include <signal.h>

#include <csignal>
#include <iterator>

namespace srcmap {
namespace {

// The program's one true global: set by the handler, read by the run. It
// holds the signal that asked the run to end, 0 while none has.
volatile std::sig_atomic_t requested_signal = 0;

// The signals caught: the key first, then those that ask a run to stop.
constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kSignalCount = std::size(kCaught);

// Guards may nest; only the outermost one installs and restores.
int guard_depth = 0;
struct sigaction previous_actions[kSignalCount];
bool installed[kSignalCount];

// Only notes the request; the run notices it between lines, every few
// kilobytes of a long line or a long entry, and when a blocked read or
// write returns. A stop signal replaces an earlier key, not the reverse.
extern "C" void StopHandler(int signal) {
  if (requested_signal == 0 || requested_signal == SIGINT) {
    requested_signal = signal;
  }
}

}  // namespace

InterruptGuard::InterruptGuard() {
  if (guard_depth++ > 0) return;
  requested_signal = 0;
  struct sigaction action {};
  action.sa_handler = StopHandler;
  sigemptyset(&action.sa_mask);
  for (int signal : kCaught) sigaddset(&action.sa_mask, signal);
  action.sa_flags = 0;  // no SA_RESTART: blocked reads and writes return
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    installed[i] = false;
    struct sigaction& previous = previous_actions[i];
    if (sigaction(kCaught[i], nullptr, &previous) != 0) continue;
    // Whoever started the program asked for it to survive this signal.
    if (kCaught[i] != SIGINT && previous.sa_handler == SIG_IGN) continue;
    installed[i] = sigaction(kCaught[i], &action, nullptr) == 0;
  }
}

InterruptGuard::~InterruptGuard() {
  if (--guard_depth > 0) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (installed[i]) sigaction(kCaught[i], &previous_actions[i], nullptr);
  }
}

BrokenPipeGuard::BrokenPipeGuard() : previous_{} {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous_);
}

BrokenPipeGuard::~BrokenPipeGuard() { sigaction(SIGPIPE, &previous_, nullptr); }

bool InterruptRequested() { return requested_signal != 0; }

int StopSignal() {
  const int signal = requested_signal;
  return signal == SIGINT ? 0 : signal;
}

}  // namespace srcmap
