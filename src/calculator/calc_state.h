#pragma once
// The state of one calculator window's runs, and the small interface through
// which a run reads and sets the window's two boxes.
//
// A run reduces the expression one operation per round by rewriting text.
// Its components (image names, numbers and intermediate results) are kept in
// memory: component k is components[k - 1], holding the text the component
// would have as a line of text, and an intermediate result's cells are kept
// in `grids` under its component number while it stands in the expression.
// A function statement hands its operands to a procedure that reads and
// writes image files: the only files a run writes besides its output are
// those scratch pairs, under unique names in the working directory, and the
// run removes every one of them on every way out. So several windows, each
// with its own state, can run side by side.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "raster/grid.h"
#include "raster/scratch_files.h"

namespace kuv {

// The calculator grid: columns 1..calcCols (west to east) and rows
// 1..calcRows (north to south), no ring, the column running fastest, so that
// it is read and written as one block.
using CalcGrid = Grid<float>;

// The statement a procedure is called for: its keyword, its component
// numbers and their texts, and the header path its result is to be written
// to (a scratch name in the working directory).
struct StatementCall {
    std::string keyword;
    std::vector<std::int32_t> references;
    std::vector<std::string> texts;
    std::filesystem::path output;
};

// A loaded calculator script: statement i (from 1) has its output name in
// scriptLines[i - 1].first and its expression in .second.
struct CalcScript {
    std::vector<std::pair<std::string, std::string>> scriptLines;
    int scriptLineCount = 0;
    // The statement last put into the boxes; 0 before the first.
    std::int32_t scriptLineIndex = 0;
    // True from Run Script until the last statement starts or the script is
    // dropped; a run hands back to the script only while it is true.
    bool scriptActive = false;
    // -1 from Run Script; 0 once Cancel Script is pressed or the last
    // statement starts. The next statement is taken only while it is -1.
    std::int16_t scriptRunning = 0;
};

struct CalcState {
    std::string normalisedExpression;
    std::string componentExpression;
    std::string subExpression;
    // The number the next component receives.
    std::int32_t componentCount = 1;
    bool calcOK = true;
    std::int16_t notDone = 0;
    std::int16_t reBracket = 0;
    bool fileFlag = false;

    // Size and georeference of the run, from the expression's images (the
    // edges and cell size of the last image named).
    std::int32_t calcRows = 0;
    std::int32_t calcCols = 0;
    double calcNorth = 0.0;
    double calcSouth = 0.0;
    double calcEast = 0.0;
    double calcWest = 0.0;
    float calcGridRes = 0.0f;

    // The working directory of the run, taken from the host when it starts.
    std::filesystem::path workingDirectory;

    // Component k's text is components[k - 1].
    std::vector<std::string> components;
    // Cells of the intermediate results, by component number.
    std::map<std::int32_t, std::shared_ptr<CalcGrid>> grids;

    // Images read from their files during the run, shared between the
    // occurrences of one file (two names of one file are one image): the
    // data file, the cells and the occurrences still to be taken. The last
    // occurrence takes the cells over; until then an operation writes its
    // result elsewhere. Emptied when the run ends.
    struct SharedImage {
        std::filesystem::path data;
        std::shared_ptr<CalcGrid> cells;
        int pending = 0;
    };
    std::vector<SharedImage> sharedImages;
    // Reads of image files during the run (for the tests).
    int imageReads = 0;

    // Results of statements, by component number: the header path of the
    // scratch pair the procedure wrote. Read when a later operation needs
    // the cells; renamed into place when it is the run's result.
    std::map<std::int32_t, std::filesystem::path> statementResults;
    // Header paths of every scratch pair the run has written (statement
    // results and intermediates handed to a procedure), removed at its end.
    std::vector<std::filesystem::path> scratchPairs;
    // The statement being performed.
    StatementCall statement;
    // The header path the run's output is to be written to.
    std::filesystem::path outputHeader;
    // The scratch folder once a file could be made in it during this run.
    std::filesystem::path writableScratchFolder;
    // Text tables written by statements under scratch names beside the
    // output; once the output is written the last one takes the output's
    // name with ".txt", and all of them are removed at the run's end.
    std::vector<std::filesystem::path> pendingTables;
    // The scratch names the run has taken (pairs and tables), held until its
    // end so that no other run takes their files for a killed run's
    // leftovers; each removes its files and its lock file as it goes.
    std::vector<std::shared_ptr<const ScratchStem>> scratchStems;

    // True while a run of this state is in progress.
    bool running = false;

    // The window's script.
    CalcScript script;
};

// A new calculator grid of the run's size, every cell 0.
CalcGrid makeCalcGrid(const CalcState& state);

enum class CalcBox { Output, Expression };

// What a run needs of its window: the texts of the output and expression
// boxes, selecting a part of the expression box and giving a box the focus.
class CalcUi {
  public:
    virtual ~CalcUi();
    virtual std::string outputText() const = 0;
    virtual std::string expressionText() const = 0;
    virtual void setOutputText(const std::string& text) = 0;
    virtual void setExpressionText(const std::string& text) = 0;
    // Selects `length` characters of the expression box from `start` (0 is
    // the first character).
    virtual void selectExpression(int start, int length) = 0;
    virtual void setFocus(CalcBox box) = 0;
    // The script's bar: shown at `step` of `count` statements, or hidden.
    virtual void showScriptProgress(int step, int count) {
        (void)step;
        (void)count;
    }
    virtual void hideScriptProgress() {}
};

// A CalcUi without a window, for tests and for scripts run without one: it
// keeps the two texts, the last selection and the box that has the focus.
class HeadlessCalcUi : public CalcUi {
  public:
    HeadlessCalcUi() = default;
    HeadlessCalcUi(std::string output, std::string expression)
        : output_(std::move(output)), expression_(std::move(expression)) {}

    std::string outputText() const override { return output_; }
    std::string expressionText() const override { return expression_; }
    void setOutputText(const std::string& text) override { output_ = text; }
    void setExpressionText(const std::string& text) override { expression_ = text; }
    void selectExpression(int start, int length) override {
        selectionStart = start;
        selectionLength = length;
    }
    void setFocus(CalcBox box) override {
        focused = box;
        hasFocus = true;
    }

    void showScriptProgress(int step, int count) override {
        progressSteps.emplace_back(step, count);
        progressVisible = true;
    }
    void hideScriptProgress() override { progressVisible = false; }

    int selectionStart = 0;
    int selectionLength = 0;
    bool hasFocus = false;
    CalcBox focused = CalcBox::Output;
    // Every place the script's bar was shown at, and whether it is shown.
    std::vector<std::pair<int, int>> progressSteps;
    bool progressVisible = false;

  private:
    std::string output_;
    std::string expression_;
};

}  // namespace kuv
