/*
 * Writes a whole buffer to a descriptor, retrying after EINTR and moving past short writes; a
 * write of zero bytes ends with EIO.
 */
#include "platform/descriptors.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

int writeAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace platform
