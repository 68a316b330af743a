/*
 * Answers whether a loop may take its vector copy, from an environment switch and the processor's
 * own report. The answers are kept in function statics, so a change of the environment after the
 * first call has no effect.
 */
#include "raster/speed_paths.h"

#include <cstdlib>
#include <cstring>

namespace kuv::speed {

bool plainPaths() {
    static const bool plain = [] {
        const char* value = std::getenv("KUV_PLAIN_PATHS");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return plain;
}

bool useAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = !plainPaths() && __builtin_cpu_supports("avx2");
    return wide;
#else
    return false;
#endif
}

bool useAvx() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = !plainPaths() && __builtin_cpu_supports("avx");
    return wide;
#else
    return false;
#endif
}

bool useSse2() {
#if defined(__SSE2__)
    return !plainPaths();
#else
    return false;
#endif
}

}  // namespace kuv::speed
