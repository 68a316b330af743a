#pragma once
// Speed paths: a few hot loops have a copy for processors with wider vector
// registers (AVX2, AVX, SSE2) beside their plain copy, which states the
// rule. Every copy gives the same bits; the tests prove it. Setting the
// environment variable KUV_PLAIN_PATHS to 1 makes every loop take its plain
// copy, so the copy a machine without the wide registers runs can be tested
// on any machine.

namespace kuv::speed {

// True when KUV_PLAIN_PATHS is set to anything but "" or "0" (read once).
bool plainPaths();

// Whether a copy for these registers may be taken: the processor has them
// and the plain switch is off. SSE2 is part of every x86-64 processor.
bool useAvx2();
bool useAvx();
bool useSse2();

}  // namespace kuv::speed
