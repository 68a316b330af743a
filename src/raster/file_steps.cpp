/*
 * Consults the current hook, if set, before a file step; its answer decides.
 */
#include "raster/file_steps.h"

namespace kuv::detail {

bool fileStepGoesAhead(seam::FileStep step, const std::filesystem::path& target) {
    const seam::FileStepHook* hook = seam::ScopedFileStepHook::current();
    return !hook || (*hook)(step, target);
}

}  // namespace kuv::detail
