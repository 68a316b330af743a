/*
 * Copies the contours that classifyContours marks as depressions from one vector file to another
 * and reports the counts. The names and the interval are checked first, and a refusal there
 * returns before onAccepted is called. All records are then held in memory, because the
 * classification takes the whole set at once, and the output is picked by index from that same
 * vector.
 */
#include "depressions/run_contour_depressions.h"

#include <vector>

#include "depressions/contour_depressions.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "vector/vector_file.h"

namespace kuv {

namespace fs = std::filesystem;

std::string contourStatisticsText(std::uint64_t total, std::uint64_t open, std::uint64_t closed,
                                  std::uint64_t peaks, std::uint64_t depressions) {
    return "Contour Statistics\r\n\r\nTotal Contours:\t\t" + std::to_string(total) +
           "\r\nOpen Contours:\t\t" + std::to_string(open) + "\r\nClosed Contours:\t\t" +
           std::to_string(closed) + "\r\nPeak Contours:\t\t" + std::to_string(peaks) +
           "\r\nDepression Contours:\t" + std::to_string(depressions);
}

bool runContourDepressions(ContourDepressionOptions& options,
                           const std::function<void()>& onAccepted) {
    if (trimmed(options.inputName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    if (trimmed(options.intervalText).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a Contour Interval.");
    const fs::path input = resolveName(options.inputName, ".vtr");
    if (!fileExists(input)) return refuse(kTitleError, kImageFileMissing);
    const fs::path output = resolveName(options.outputName, ".vtr");
    // Both names are resolved by now, so this compares the files themselves and not the typed
    // texts.
    if (refersToSameFile(input, output))
        return refuse(kTitleErrorLowerHas, "The output file must not be the input file.");
    const auto interval = singleFromBox(options.intervalText, kTitleError, kInvalidValue);
    if (!interval) return false;

    if (onAccepted) onAccepted();
    StatusForRun status("Running: Find Depressions in Contours");
    return withMemoryGuard([&] {
        VectorFileReader reader(input);
        if (!reader.isOpen()) return showFileNotRead();
        std::vector<VectorFeatureRecord> records;
        for (;;) {
            // Declared inside the loop so that each read starts from a fresh record; the previous
            // one was moved into the vector.
            VectorFeatureRecord record;
            const auto next = reader.next(record);
            if (next == VectorFileReader::Next::End) break;
            // A damaged record leaves before the writer for the output is constructed.
            if (next == VectorFileReader::Next::Damaged)
                return showVectorFileDamaged(input, reader.damagedAt());
            records.push_back(std::move(record));
        }
        const ContourClassification c = classifyContours(records, *interval);
        VectorFileWriter writer(output, reader.header(), VectorFileWriter::Range::Fixed);
        // The flags run parallel to the records: flags 0, 1, 1 write records 1 and 2, in input
        // order.
        for (std::size_t k = 0; k < records.size(); ++k)
            if (c.depression[k]) writer.write(records[k]);
        // Tested before the report, so the statistics appear only for an output that was written.
        if (!writer.finish()) return showVectorFileNotWritten(output);
        host().showReport(
            input.filename().string(),
            contourStatisticsText(c.total, c.open(), c.closed, c.peaks(), c.depressions));
        return true;
    });
}

}  // namespace kuv
