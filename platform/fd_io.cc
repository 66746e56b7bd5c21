#include "platform/fd_io.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/interrupt.h"

namespace srcmap {

int WriteAll(int fd, std::string_view bytes, std::size_t* done,
             bool (*stop_on_interrupt)()) {
  while (*done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + *done, bytes.size() - *done);
    if (n >= 0) {
      *done += static_cast<std::size_t>(n);
      // A signal that comes after part of the bytes went ends the write
      // short instead of with EINTR.
      if (*done < bytes.size() && stop_on_interrupt()) return EINTR;
      continue;
    }
    if (errno == EINTR && !stop_on_interrupt()) continue;
    return errno;
  }
  return 0;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  for (;;) {
    int fd = ::open(path, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
    if (InterruptRequested()) {
      errno = EINTR;
      return -1;
    }
  }
}

}  // namespace srcmap
