// What every program the harness starts gets: its environment, its arguments, its set-up in the
// child.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace scribo::e2e {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Milliseconds on the monotonic clock.
long long now_ms();

// This process's environment as "NAME=value" strings, each name in `set` given its value (the
// last one given wins) and the names in `unset` left out. Made before fork(), so that the child
// only calls async-signal-safe functions.
std::vector<std::string> environment_with(const Environment& set,
                                          const std::vector<std::string>& unset = {});

// Pointers to `words`, ended by a null pointer, as exec takes them.
std::vector<char*> exec_vector(std::vector<std::string>& words);

// In the child between fork() and exec: no core file, no signal ignored or blocked, and the
// working directory `cwd`; the child exits with status 126 without it. Async-signal-safe.
void prepare_child(const char* cwd);

}  // namespace scribo::e2e
