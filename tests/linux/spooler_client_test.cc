// The spooler's client library: every function found in the library loaded, or none.
#if SCRIBO_SPOOLER_CLIENT

#include "linux/spooler_client.h"

#include <gtest/gtest.h>

namespace scribo {
namespace {

// Every function of the table is found in the library the program loads; a library that cannot
// be loaded, or lacks them, is no client at all.
TEST(SpoolerClientTest, LoadsEveryFunctionOrNone) {
  const std::optional<SpoolerClient> client = load_spooler_client(kSpoolerLibrary);
  ASSERT_TRUE(client.has_value());
#define SCRIBO_EXPECT_RESOLVED(name) EXPECT_NE(client->name, nullptr) << #name;
  SCRIBO_SPOOLER_FUNCTIONS(SCRIBO_EXPECT_RESOLVED)
#undef SCRIBO_EXPECT_RESOLVED
  EXPECT_FALSE(load_spooler_client("libscribometrix-no-such-library.so.0").has_value());
  EXPECT_FALSE(load_spooler_client("libc.so.6").has_value());
}

}  // namespace
}  // namespace scribo

#endif
