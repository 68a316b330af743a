#pragma once
// The Cross Tabulation tool's run procedure.

#include <functional>
#include <string>

namespace kuv {

// What the Cross Tabulation dialog's controls hold, as typed.
struct CrossTabOptions {
    std::string firstName;       // txtDEM
    std::string secondName;      // txtDEM2
    std::string maskName;        // txtMaskImage (blank: no mask)
    std::string backgroundText;  // txtBackgroundValue
    std::string outputName;      // txtOutput (blank: no pair-code image)
    bool tables = true;          // chkTables
    bool statistics = true;      // chkStats
    std::string textFileName;    // txtOutputText
};

// Refuses blank image names, a blank text-file name while a section is
// wanted, a missing image or mask, a background box that holds no number
// and images (or a mask) of other dimensions, all before anything is read
// or written; calls `onAccepted`; then reads the images twice, in strips
// of rows over the cores with the rows taken and reported in order: once
// for the classes' range among the counted cells, once to count them
// (and to write the pair-code image, named by resolveName, the first
// image's header as template). A pair-code image the classes cannot be
// coded in is refused before anything is written. The text file
// (resolveName with ".txt") is written once at the end, in place of any
// earlier one, holding the table section and then the statistics section
// as ticked. An output that cannot be written (its folder missing or
// closed, a folder of its name) is refused before `onAccepted`. A failed
// read or write is reported and writes nothing more; a run that fails
// after writing its image removes it (and puts back an image it replaced).
// The status label is cleared on every path. True once the outputs asked
// for are in place (also when none is).
bool runCrossTabulation(CrossTabOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
