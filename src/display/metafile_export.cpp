/*
 * Saves an image window by passing a MetafileWriter to the general window drawing as its device.
 * The user gets one message for each outcome, except a failed drawing, which ends silently here.
 */
#include "display/metafile_export.h"

#include "display/metafile_writer.h"
#include "host/host.h"

namespace kuv {

std::filesystem::path metafilePath(const std::filesystem::path& workingDirectory,
                                   const std::string& caption) {
    // "dem.hdr" gives "dem.wmf". The length test keeps size() - 4 from wrapping round on a short
    // caption, which gives just ".wmf".
    const std::string stem = caption.size() >= 4 ? caption.substr(0, caption.size() - 4) : "";
    return workingDirectory / std::filesystem::path(stem + ".wmf");
}

bool exportMetafile(DeviceWindow& window, const WindowGeometry& geometry,
                    const std::filesystem::path& output) {
    MetafileWriter writer(output);
    if (!writer.isOpen()) {
        host().message(MessageIcon::None, "",
                       "Error creating the metafile. Metafile may be in use by another program.");
        return false;
    }
    writer.setWindowExt(geometry.cols, geometry.rows);
    if (!drawWindowOnDevice(window, writer, geometry, 1.0, 0.0, 0.0, 2.0, true)) {
        writer.abandon();
        return false;
    }
    // Success is reported only after this call, since it also puts the file in place.
    if (!writer.finish()) {
        host().message(MessageIcon::Exclamation, "", "Error closing the metafile.");
        return false;
    }
    host().message(MessageIcon::None, "Metafile Created",
                   "The file " + output.string() + " was sucessfully created.");
    return true;
}

}  // namespace kuv
