#pragma once
// The text grids' values read and written in large blocks over the cores.
//
// Reading: the values after the header are a stream of tokens separated by
// blanks, TABs and line ends (CR LF, a lone CR or a lone LF), in which a row
// may span lines and a line may hold rows. The stream is cut into chunks at
// places just after a separator (never between the CR and the LF of a pair),
// so no token is cut. A first pass counts each chunk's tokens and line ends,
// which places each chunk's first cell and gives its first line number; a
// second pass parses every chunk into its cells. Both passes run over the
// cores, each chunk reading its own bytes, so only the chunks in hand are
// held, never the whole text.
//
// Writing: rows are formatted over the cores into buffers of a batch of
// rows, and the buffers are written in row order, a batch while the next is
// formatted.
//
// Both give the bytes and the refusals of the line-by-line loops, which
// ScopedLineByLineText selects, whatever the number of threads and the size
// of the chunks.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "io/value_scan.h"

namespace kuv::io {

class TextFileOut;

// The bytes of text a chunk of the readers holds (1 MiB) and a batch of the
// writers aims at (16 MiB); ScopedTextBlockBytes sets both, so that tests
// can cut chunks of a few bytes and batches of one row.
std::size_t textChunkBytes();
std::size_t textBatchBytes();

class ScopedTextBlockBytes {
  public:
    ScopedTextBlockBytes(std::size_t chunkBytes, std::size_t batchBytes);
    ~ScopedTextBlockBytes();
    ScopedTextBlockBytes(const ScopedTextBlockBytes&) = delete;
    ScopedTextBlockBytes& operator=(const ScopedTextBlockBytes&) = delete;

  private:
    std::size_t savedChunk_, savedBatch_;
};

// While one lives, the text imports read their values line by line and the
// exports append row after row on the calling thread: the plain loops the
// block paths are tested against.
bool lineByLineText();
class ScopedLineByLineText {
  public:
    ScopedLineByLineText();
    ~ScopedLineByLineText();
    ScopedLineByLineText(const ScopedLineByLineText&) = delete;
    ScopedLineByLineText& operator=(const ScopedLineByLineText&) = delete;

  private:
    bool saved_;
};

// What a block read of values found.
struct GridTextScan {
    std::size_t count = 0;    // the values seen, stored or not
    std::size_t badLine = 0;  // the line of the first token that is no value; 0 for none
    bool readFailed = false;  // a read of the file failed before any such token
};

// Reads the tokens of `file` from byte `offset` to its end as cells under
// `rules` (cellFromToken): the first goes to cells[firstCell], and those at
// or beyond `capacity` are counted, not stored. `lfPending`: a LF at
// `offset` ends the line before it. `firstLine` is the number of the line
// at `offset`. `progress` gets the values done so far, on the calling
// thread only.
GridTextScan readGridText(const std::filesystem::path& file, unsigned long long offset,
                          bool lfPending, std::size_t firstLine, float* cells, std::size_t capacity,
                          std::size_t firstCell, const CellTextRules* rules,
                          const std::function<void(std::size_t valuesDone)>& progress);

// Writes rows 0 .. rows - 1, each the text appendRow(text, r) appends, to
// `out` in order (after what its buffer holds), with rowProgress after each
// batch of rows.
void writeRowsInOrder(TextFileOut& out, int rows,
                      const std::function<void(std::string& text, int r)>& appendRow);

}  // namespace kuv::io
