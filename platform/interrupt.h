// The interrupt key (SIGINT). The handler only sets a flag; it is installed
// without SA_RESTART so that a blocked read or write returns at once.
#ifndef SRCMAP_PLATFORM_INTERRUPT_H_
#define SRCMAP_PLATFORM_INTERRUPT_H_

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

// True once the interrupt key has been pressed under an InterruptGuard.
bool InterruptRequested();

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_INTERRUPT_H_
