// Writing to open file descriptors.
#pragma once

#include <cstddef>

namespace platform {

// Writes all `size` bytes at `data` to the open descriptor `fd`, going on after interruptions
// and short writes. 0 when every byte was written; otherwise the errno value of the failure
// (EIO when the descriptor took nothing).
int writeAll(int fd, const void* data, std::size_t size);

}  // namespace platform
