// The clock and the child's set-up between fork and exec.

#include "tests/harness/child_process.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string_view>

// Builds in the parent the strings and pointer arrays that exec needs, then resets in the forked
// child what it would otherwise inherit. The two builders allocate memory, so they run before
// fork, while the child's part makes only plain system calls.
extern char** environ;

namespace scribo::e2e {

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::vector<std::string> environment_with(const Environment& set,
                                          const std::vector<std::string>& unset) {
  const auto changed = [&](std::string_view name) {
    return std::find(unset.begin(), unset.end(), name) != unset.end() ||
           std::any_of(set.begin(), set.end(), [&](const auto& s) { return s.first == name; });
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (!changed(entry.substr(0, entry.find('=')))) env.emplace_back(entry);
  }
  // For A=1, B=2, A=3 the first pair is skipped because its name comes again later, which leaves
  // B=2 and A=3.
  for (auto it = set.begin(); it != set.end(); ++it) {
    const bool given_again =
        std::any_of(std::next(it), set.end(), [&](const auto& s) { return s.first == it->first; });
    if (!given_again) env.push_back(it->first + "=" + it->second);
  }
  return env;
}

std::vector<char*> exec_vector(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  // These point into the strings themselves, so `words` must outlive the result unchanged.
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

void prepare_child(const char* cwd) {
  rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  // An ignored signal stays ignored across exec, so SIGPIPE, which the harness ignores, has to be
  // reset here.
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::chdir(cwd) != 0) ::_exit(126);
}

}  // namespace scribo::e2e
