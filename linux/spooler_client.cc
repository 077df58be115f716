// Loading libcups and finding each function the program calls.

#include "linux/spooler_client.h"

#include <dlfcn.h>

#include <cerrno>

#include "host/host_error.h"

namespace scribo {

std::optional<SpoolerClient> load_spooler_client(const char* library) {
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  SpoolerClient client{};
  bool complete = true;
#define SCRIBO_SPOOLER_RESOLVE(name)                                         \
  client.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
  complete = complete && client.name != nullptr;
  SCRIBO_SPOOLER_FUNCTIONS(SCRIBO_SPOOLER_RESOLVE)
#undef SCRIBO_SPOOLER_RESOLVE
  if (!complete) {
    ::dlclose(handle);
    return std::nullopt;
  }
  // The library stays loaded for the rest of the run: jobs are withdrawn up to the very end.
  return client;
}

const SpoolerClient& spooler_client() {
  static const std::optional<SpoolerClient> client = [] {
    std::optional<SpoolerClient> loaded = load_spooler_client(kSpoolerLibrary);
    if (loaded) {
      loaded->cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*,
                                    void*) -> const char* { return nullptr; },
                                 nullptr);
    }
    return loaded;
  }();
  if (!client) throw HostError(ENXIO);
  return *client;
}

}  // namespace scribo
