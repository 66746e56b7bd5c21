// The two system calls that every writer and opener here repeats: writing a
// whole buffer, and opening a path, each retried when a signal interrupts it.
#ifndef SRCMAP_PLATFORM_FD_IO_H_
#define SRCMAP_PLATFORM_FD_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace srcmap {

// Writes all of `bytes` to `fd`, continuing short writes. An EINTR, or a
// short write (which is how a signal ends a write that had begun), is
// retried unless `stop_on_interrupt()` says to stop. Returns 0, EINTR or the
// errno of the failed write; `*done` counts the bytes written.
int WriteAll(int fd, std::string_view bytes, std::size_t* done,
             bool (*stop_on_interrupt)());

// open(2), retried on EINTR until the interrupt key is pressed. Returns the
// descriptor, or -1 with errno set (EINTR when the key stopped it).
int OpenRetrying(const char* path, int flags, mode_t mode = 0);

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_FD_IO_H_
