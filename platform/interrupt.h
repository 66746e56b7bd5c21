// The interrupt key (SIGINT). The handler only sets a flag; it is installed
// without SA_RESTART so that a blocked read or write returns at once.
#ifndef SRCMAP_PLATFORM_INTERRUPT_H_
#define SRCMAP_PLATFORM_INTERRUPT_H_

#include <signal.h>

namespace srcmap {

// Installs the handler for its lifetime and puts the previous one back. A new
// guard starts with no interrupt requested; guards may nest.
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

// True once the interrupt key has been pressed under an InterruptGuard.
bool InterruptRequested();

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_INTERRUPT_H_
