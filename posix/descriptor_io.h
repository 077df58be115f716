// Whole writes and waiting reads on a descriptor, for the terminal, the printers and the streams.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace scribo {

// Writes all of `n` bytes, waiting in poll() while a non-blocking descriptor is full. 0, or the
// errno of the failure. Async-signal-safe.
int write_fully(int fd, const void* data, std::size_t n);
// Reads up to `n` bytes, waiting in poll() while a non-blocking descriptor has none yet: the
// count, 0 at the end, or -1 with errno set.
ssize_t read_waiting(int fd, void* data, std::size_t n);
// Writes of the `n` bytes what the descriptor takes now, a pipe's atomic size at a time, without
// waiting: how many were written.
std::size_t write_without_waiting(int fd, const void* data, std::size_t n);

}  // namespace scribo
