/*
 * One requested conversion, or a batch of them, is turned into input and output paths, checked for
 * files that would overwrite each other, and handed to the converter of its format. The path
 * helpers, the list of written files and the batch check work from the same conversion value and
 * must agree with what the converters really do. runIE drives it all: names are resolved first,
 * collisions refused next, and only then does convertRaster start. A batch is checked as a whole
 * before its first conversion.
 */
#include "io/run_ie.h"

#include <system_error>

#include "host/host.h"
#include "io/run_arcview.h"
#include "io/run_bitmap.h"
#include "io/run_grass.h"
#include "io/run_idrisi.h"
#include "io/run_surfer.h"
#include "io/run_xyz.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/run_outputs.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

bool hasFolder(const std::string& text) {
    return text.find('/') != std::string::npos;
}
// Looks through the whole text, so a point in a folder name counts as well; ieInputPath therefore
// asks for a folder first.
bool hasPoint(const std::string& text) {
    return text.find('.') != std::string::npos;
}

// The text less its last `n` characters.
std::string less(const std::string& s, std::size_t n) {
    // A text shorter than n gives an empty one, where the unsigned subtraction would otherwise
    // wrap round.
    return s.size() >= n ? s.substr(0, s.size() - n) : std::string();
}

// The files on the input side that a conversion must not overwrite.
std::vector<fs::path> inputFiles(const fs::path& input, IEConversion c) {
    // The input itself is in the list for every conversion; the branches add the companion files
    // that are read along with it.
    std::vector<fs::path> files{input};
    const std::string s = input.string();
    if (ieIsExport(c)) {
        files.push_back(dataPathOf(input));
    } else if (c == IEConversion::ArcBintoT) {
        // For "q.hdr" these are "q.flt" and plain "q".
        files.push_back(fs::path(less(s, 3) + "flt"));
        files.push_back(fs::path(less(s, 4)));
    } else if (c == IEConversion::IbinToT || c == IEConversion::ItoT) {
        // "q.rst" brings in "q.rdc".
        files.push_back(fs::path(less(s, 3) + "rdc"));
    }
    return files;
}

// When both files exist the file system decides, so links and different spellings of one file are
// recognised. An output often does not exist yet, and then the absolute paths are compared as text
// with "." and ".." resolved.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        // On an error the answer means nothing, so control falls through to the comparison of the
        // paths.
        if (!ec) return same;
    }
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

// Refuses (after a message) an output file that would replace an input file.
bool refuseOutputOverInput(const fs::path& input, const fs::path& output, IEConversion c) {
    // This option writes no file, so there is nothing that could replace the input.
    if (c == IEConversion::SRTM) return false;
    const std::vector<fs::path> inputs = inputFiles(input, c);
    for (const fs::path& written : ieWrittenFiles(output, c))
        for (const fs::path& in : inputs)
            if (sameFile(written, in)) {
                refuse(kTitleError, "The output " + written.string() +
                                        " would replace the input file. Please choose another "
                                        "output name.");
                // True means refused, the reverse of the converters' results, so callers stop on
                // true.
                return true;
            }
    return false;
}

// Refuses (after a message) a batch in which two entries write the same
// file, or one entry writes a file another entry reads: the later
// conversion would replace the earlier one's output, or read another
// conversion's output instead of its own file. Entries without both names
// are left to the run, which refuses them in their turn.
bool refuseEntriesThatMeet(const IEOptions& options) {
    // name points into options.entries, which therefore must not change while these records are in
    // use; the two lists are the files one conversion reads and writes.
    struct Entry {
        const std::string* name;
        std::vector<fs::path> reads, writes;
    };
    // Turns a shown message into the true that means refused in this function.
    const auto refused = [](const std::string& text) {
        refuse(kTitleError, text);
        return true;
    };
    std::vector<Entry> entries;
    for (const std::string& entry : options.entries) {
        const auto [inputText, outputText] = ieBatchTexts(entry, options.pattern);
        if (trimmed(inputText).empty() || trimmed(outputText).empty()) continue;
        // Uses the same path functions as the loop in runIE, so the files compared here are the
        // ones the run will touch.
        const fs::path input = ieBatchInputPath(inputText, options.pattern);
        const fs::path output = ieOutputPath(outputText, options.conversion);
        entries.push_back({&entry, inputFiles(input, options.conversion),
                           ieWrittenFiles(output, options.conversion)});
    }
    // Each ordered pair is visited, because i writing what j reads differs from j writing what i
    // reads. With the pattern "*.*", "a.asc" and "a.txt" both come down to the output text "a",
    // hence to "a.dep" on import, and the batch is refused.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = 0; j < entries.size(); ++j) {
            // An entry that would overwrite its own input is left to refuseOutputOverInput, which
            // runs when its turn comes.
            if (i == j) continue;
            for (const fs::path& written : entries[i].writes) {
                // Two writers of one file are a symmetric case, so looking at each pair once is
                // enough.
                if (j > i)
                    for (const fs::path& other : entries[j].writes)
                        if (sameFile(written, other))
                            return refused("The entries " + *entries[i].name + " and " +
                                           *entries[j].name + " would both write " +
                                           written.string() +
                                           "; nothing was converted. Please convert them "
                                           "in separate runs.");
                for (const fs::path& read : entries[j].reads)
                    if (sameFile(written, read))
                        return refused("The entry " + *entries[i].name + " would write " +
                                       written.string() + ", which the entry " + *entries[j].name +
                                       " reads; nothing was converted. Please "
                                       "convert them in separate runs.");
            }
        }
    return false;
}

}  // namespace

bool ieIsExport(IEConversion c) {
    // Rests on the order of the enum: imports stand before TtoIbin, exports from it onwards. A new
    // value put on the wrong side would be given the wrong input files in the collision check.
    return c >= IEConversion::TtoIbin;
}

const char* iePattern(IEConversion c) {
    // The exports share the default, since they all start from a ".dep" image; a new import needs
    // a case of its own or it would list those too.
    switch (c) {
        case IEConversion::IbinToT:
        case IEConversion::ItoT:
            return "*.rst";
        case IEConversion::GtoT:
        case IEConversion::ArcAsciiToT:
            return "*.*";
        case IEConversion::ArcBintoT:
            return "*.hdr";
        case IEConversion::SurfToKUV:
            return "*.grd";
        case IEConversion::SRTM:
            return "";
        case IEConversion::BMPtoKUV:
            return "*.bmp";
        default:
            return "*.dep";
    }
}

// The choices stand between bars, and an option with several has one bar between neighbours. As in
// iePattern, the default serves the exports.
const char* ieFilter(IEConversion c) {
    switch (c) {
        case IEConversion::IbinToT:
        case IEConversion::ItoT:
            return "|Idrisi Image Files (*.rst)|";
        case IEConversion::ArcBintoT:
            return "|Header File (*.hdr)|";
        case IEConversion::GtoT:
            return "|ASCII Files (*.asc)|Text Files (*.txt)|All Files (*.*)|";
        case IEConversion::ArcAsciiToT:
            return "|ArcView Files (*.*)|Text Files (*.txt)|All Files (*.*)|";
        case IEConversion::SurfToKUV:
            return "|Surfer ASCII Grid Files (*.grd)|";
        case IEConversion::BMPtoKUV:
            return "|Bitmap Images (*.bmp)|Device Independent Bitmaps (*.dib)|";
        case IEConversion::SRTM:
            return "|All Files (*.*)|";
        default:
            return "|KUV Image File (*.dep)|";
    }
}

fs::path ieInputPath(const std::string& text) {
    // A text with a folder is taken exactly as typed, without ".dep" being added: "sub/map" stays
    // "sub/map", while "map" becomes "map.dep" and "map.rst" keeps its name, both in the working
    // directory.
    if (hasFolder(text)) return fs::path(text);
    return host().workingDirectory() / (hasPoint(text) ? text : text + ".dep");
}

fs::path ieBatchInputPath(const std::string& text, const std::string& pattern) {
    // The pattern "*.*" can list files that have no point in their names, so there such a name is
    // already complete. Under other patterns a missing point means that ieBatchTexts took the
    // ending off, and ".dep" is put back.
    if (!hasPoint(text) && pattern != "*.*") return host().workingDirectory() / (text + ".dep");
    return host().workingDirectory() / text;
}

// The endings have to suit the converters: those that append their own extensions get the bare
// name, or "out" would end up as "out.dep.hdr".
fs::path ieOutputPath(const std::string& text, IEConversion c) {
    switch (c) {
        case IEConversion::TtoG:
            return resolveName(text, ".asc");
        case IEConversion::TtoI:
        case IEConversion::TtoArcBin:
        case IEConversion::TtoArcAscii:
        case IEConversion::XYZ:
            return resolveName(text, "");
        default:
            return resolveName(text, ".dep");
    }
}

// Has to stay in step with the names the converters build themselves, because both collision
// checks see only this list; a file left out here could be overwritten unnoticed.
std::vector<fs::path> ieWrittenFiles(const fs::path& output, IEConversion c) {
    const std::string s = output.string();
    switch (c) {
        case IEConversion::SRTM:
            return {};
        case IEConversion::TtoIbin: {
            // Replaces the extension as exportIdrisiBinary does, so "out.dep" gives "out.rdc" and
            // "out.rst"; the text export below appends instead.
            fs::path rdc = output, rst = output;
            rdc.replace_extension(".rdc");
            rst.replace_extension(".rst");
            return {rdc, rst};
        }
        case IEConversion::TtoI:
            return {fs::path(s + ".RDC"), fs::path(s + ".rst")};
        case IEConversion::TtoArcBin:
            return {fs::path(s + ".hdr"), fs::path(s + ".flt")};
        case IEConversion::TtoG:
        case IEConversion::TtoArcAscii:
        case IEConversion::XYZ:
            return {output};
        default: {
            // Imports write an image, which is a header and the data file that belongs to it.
            const fs::path header = outputHeaderPath(output);
            return {header, dataPathOf(header)};
        }
    }
}

std::pair<std::string, std::string> ieBatchTexts(const std::string& entry,
                                                 const std::string& pattern) {
    // Four characters are a point and a three-letter extension: "dem.rst" gives the input
    // "dem.rst" and the output "dem". With "*.dep" both texts are "dem", and ieBatchInputPath adds
    // the ending again.
    const std::string base = hasPoint(entry) ? less(entry, 4) : entry;
    return {pattern == "*.dep" ? base : entry, base};
}

namespace {

// Lists each conversion without a default, so that a compiler can warn about a value added to the
// enum but not handled here.
bool convertWith(IEConversion c, const fs::path& input, const fs::path& output) {
    switch (c) {
        case IEConversion::IbinToT:
            return importIdrisiBinary(input, output);
        case IEConversion::ItoT:
            return importIdrisiASCII(input, output);
        case IEConversion::GtoT:
            return importGRASS(input, output);
        case IEConversion::ArcBintoT:
            return importArcViewBinary(input, output);
        case IEConversion::ArcAsciiToT:
            return importArcViewASCII(input, output);
        case IEConversion::SurfToKUV:
            return importSurferGrid(input, output);
        case IEConversion::SRTM:
            return true;
        case IEConversion::BMPtoKUV:
            return BMPtoKUV(input, output);
        case IEConversion::TtoIbin:
            return exportIdrisiBinary(input, output);
        case IEConversion::TtoI:
            return exportIdrisiASCII(input, output);
        case IEConversion::TtoG:
            return exportGRASS(input, output);
        case IEConversion::TtoArcBin:
            return exportArcViewBinary(input, output);
        case IEConversion::TtoArcAscii:
            return exportArcViewASCII(input, output);
        case IEConversion::XYZ:
            return exportXYZ(input, output);
    }
    return false;
}

}  // namespace

bool convertRaster(IEConversion c, const fs::path& input, const fs::path& output) {
    // An export of a header and a data file whose second file fails puts
    // back the first.
    RunOutputs outputs;
    // outputs has to exist before the converter starts, and a failure returns without reaching
    // keep, so its files are not kept.
    if (!convertWith(c, input, output)) return false;
    outputs.keep();
    return true;
}

// The options are changed in batch mode: the input and output names follow the current entry, so
// afterwards they hold the last one begun.
bool runIE(IEOptions& options, const std::function<void()>& onAccepted) {
    Host& h = host();
    const IEConversion c = options.conversion;
    // Trimmed first, so a name made of blanks counts as empty.
    const auto empty = [](const std::string& a, const std::string& b) {
        return trimmed(a).empty() || trimmed(b).empty();
    };
    if (!options.batch) {
        if (empty(options.inputName, options.outputName))
            return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
        const fs::path input = ieInputPath(options.inputName);
        const fs::path output = ieOutputPath(options.outputName, c);
        if (refuseOutputOverInput(input, output, c)) return false;
        // Called only after the checks have passed, so a refused run does not reach it; an empty
        // function is allowed and skipped.
        if (onAccepted) onAccepted();
        h.setStatus("Running: Import/Export");
        const bool written = convertRaster(c, input, output);
        h.clearStatus();
        return written;
    }

    // Checked before anything is converted, so a clash between late entries cannot leave the batch
    // half done.
    if (c != IEConversion::SRTM && refuseEntriesThatMeet(options)) return false;
    if (onAccepted) onAccepted();
    bool allWritten = true;
    for (const std::string& entry : options.entries) {
        const auto [inputText, outputText] = ieBatchTexts(entry, options.pattern);
        options.inputName = inputText;
        options.outputName = outputText;
        if (options.showEntry) options.showEntry(inputText, outputText);
        // An entry such as ".rst" leaves an empty output text. It ends the whole batch, but images
        // already converted stay.
        if (empty(inputText, outputText)) {
            h.clearStatus();
            return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
        }
        const fs::path input = ieBatchInputPath(inputText, options.pattern);
        const fs::path output = ieOutputPath(outputText, c);
        // Ends the batch like an empty name; the status is cleared on this way out too, since an
        // earlier entry may have set it.
        if (refuseOutputOverInput(input, output, c)) {
            h.clearStatus();
            return false;
        }
        h.setStatus("Running: Import/Export");
        // A failed conversion does not stop the batch: the remaining entries still run, and the
        // failure shows only in the final result.
        if (!convertRaster(c, input, output)) allWritten = false;
    }
    h.clearStatus();
    return allWritten;
}

}  // namespace kuv
