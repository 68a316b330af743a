// The plain-path switch: the second pass of the speed programs runs with
// KUV_PLAIN_PATHS=1 and must then take no copy for wider registers, or it
// would test the fast copies twice and the plain ones never.

#include "raster/speed_paths.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(SpeedPaths, ThePlainSwitchTurnsEveryWideCopyOff) {
    const char* value = std::getenv("KUV_PLAIN_PATHS");
    const bool plain = value && *value && std::string(value) != "0";
    EXPECT_EQ(speed::plainPaths(), plain);
    if (plain) {
        EXPECT_FALSE(speed::useAvx2());
        EXPECT_FALSE(speed::useAvx());
        EXPECT_FALSE(speed::useSse2());
    }
#if defined(__x86_64__)
    else {
        // SSE2 is part of every x86-64 processor.
        EXPECT_TRUE(speed::useSse2());
    }
#endif
}

}  // namespace
}  // namespace kuv
