// The interrupt key (SIGINT) and the signals that ask a run to stop
// (SIGTERM, SIGHUP, SIGQUIT). The handler only notes the signal; it is
// installed without SA_RESTART so that a blocked read or write returns at
// once.
#ifndef SRCMAP_PLATFORM_INTERRUPT_H_
#define SRCMAP_PLATFORM_INTERRUPT_H_

#include <signal.h>

namespace srcmap {

// Installs the handler for its lifetime and puts the previous ones back. A
// new guard starts with no interrupt requested; guards may nest. A stop
// signal that was ignored when the guard was made (nohup, say) stays
// ignored.
class InterruptGuard {
 public:
  InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  ~InterruptGuard();
};

// Ignores SIGPIPE for its lifetime and puts the previous action back: a
// write into a pipe whose reader is gone then fails with EPIPE, which the
// run reports and cleans up after, instead of the program being killed.
class BrokenPipeGuard {
 public:
  BrokenPipeGuard();
  BrokenPipeGuard(const BrokenPipeGuard&) = delete;
  BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;
  ~BrokenPipeGuard();

 private:
  struct sigaction previous_;
};

// True once the interrupt key has been pressed, or a stop signal has come,
// under an InterruptGuard: the run ends as soon as it notices.
bool InterruptRequested();

// The stop signal (SIGTERM, SIGHUP or SIGQUIT) that came under the guard,
// 0 when none did (the interrupt key alone, or nothing). A stop signal wins
// over the key: the run then drops its report instead of keeping it.
int StopSignal();

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_INTERRUPT_H_
