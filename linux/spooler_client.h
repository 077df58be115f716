// The print spooler's client library (libcups), loaded when a queue is first needed.
#pragma once

#include <cups/cups.h>

#include <optional>

namespace scribo {

// Every function of the spooler's client library (libcups) the program calls. The library is
// loaded when a queue is first needed, so that a program that prints nothing never maps it nor
// the many libraries it needs; its headers give the types.
#define SCRIBO_SPOOLER_FUNCTIONS(X) \
  X(cupsCancelJob2)                 \
  X(cupsCreateJob)                  \
  X(cupsDoRequest)                  \
  X(cupsEncryption)                 \
  X(cupsFinishDocument)             \
  X(cupsFreeDests)                  \
  X(cupsGetNamedDest)               \
  X(cupsGetOption)                  \
  X(cupsServer)                     \
  X(cupsSetPasswordCB2)             \
  X(cupsStartDocument)              \
  X(cupsUser)                       \
  X(cupsWriteRequestData)           \
  X(httpAssembleURIf)               \
  X(httpClose)                      \
  X(httpConnect2)                   \
  X(httpSetTimeout)                 \
  X(ippAddString)                   \
  X(ippAddStrings)                  \
  X(ippDelete)                      \
  X(ippFindAttribute)               \
  X(ippGetInteger)                  \
  X(ippGetStatusCode)               \
  X(ippNewRequest)                  \
  X(ippPort)

struct SpoolerClient {
// A declaration cannot put its name in parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define SCRIBO_SPOOLER_POINTER(name) decltype(&::name) name;
  SCRIBO_SPOOLER_FUNCTIONS(SCRIBO_SPOOLER_POINTER)
#undef SCRIBO_SPOOLER_POINTER
};

// The library by the name the program loads it.
inline constexpr const char* kSpoolerLibrary = "libcups.so.2";

// The functions from `library`; nullopt when it cannot be loaded or lacks one of them.
std::optional<SpoolerClient> load_spooler_client(const char* library);

// The client from kSpoolerLibrary, loaded at the first call and set up for a program without a
// terminal of its own to ask on: no password is ever asked for. Without it no spooler is there:
// HostError(ENXIO).
const SpoolerClient& spooler_client();

}  // namespace scribo
