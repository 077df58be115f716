// The reference loops of the headless benchmarks: plain reads of a file to its end, with the
// bytes summed or not, run by the driver as a separate process.

#include "bench/read_loops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace scribo::bench {
namespace {

// The sum of n bytes, sixteen at a time where the processor has vectors.
std::uint64_t sum_of(const std::uint8_t* bytes, std::size_t n) {
  std::uint64_t total = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  __m128i sums = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(v, _mm_setzero_si128()));
  }
  std::uint64_t halves[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), sums);
  total = halves[0] + halves[1];
#endif
  for (; i < n; ++i) total += bytes[i];
  return total;
}

}  // namespace

std::vector<std::string> read_loop_command(const std::string& self, const ReadLoop& loop,
                                           const std::string& file) {
  std::vector<std::string> argv = {self, "--read-loop", std::to_string(loop.bytes)};
  if (loop.sum) argv.push_back("--sum");
  argv.push_back(file);
  return argv;
}

int run_read_loop(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--read-loop") != 0) return -1;
  const bool sum = argc == 5 && std::strcmp(argv[3], "--sum") == 0;
  if (argc != (sum ? 5 : 4)) {
    std::fprintf(stderr, "usage: scribo_bench --read-loop BYTES [--sum] FILE\n");
    return 2;
  }
  const std::size_t bytes = std::strtoul(argv[2], nullptr, 10);
  const int fd = ::open(argv[argc - 1], O_RDONLY | O_CLOEXEC);
  if (bytes == 0 || fd < 0) {
    std::fprintf(stderr, "scribo_bench: cannot read %s\n", argv[argc - 1]);
    return 1;
  }
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bytes]);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;
    if (n == 0) break;
    if (sum) total += sum_of(buffer.get(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  // The sum goes out, so that it is computed.
  if (sum) std::printf("%llu\n", static_cast<unsigned long long>(total));
  return 0;
}

}  // namespace scribo::bench
