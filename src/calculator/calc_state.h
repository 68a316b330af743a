#pragma once
// The state of one calculator window's runs, and the small interface through
// which a run reads and sets the window's two boxes.
//
// A run reduces the expression one operation per round by rewriting text.
// Its components (image names, numbers and intermediate results) are kept in
// memory: component k is components[k - 1], holding the text the component
// would have as a line of text, and an intermediate result's cells are kept
// in `grids` under its component number while it stands in the expression.
// Nothing but the output pair is ever written, so several windows, each with
// its own state, can run side by side.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "raster/grid.h"

namespace kuv {

// The calculator grid: columns 1..calcCols (west to east) and rows
// 1..calcRows (north to south), no ring, the column running fastest, so that
// it is read and written as one block.
using CalcGrid = Grid<float>;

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

    // True while a run of this state is in progress.
    bool running = false;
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

    int selectionStart = 0;
    int selectionLength = 0;
    bool hasFocus = false;
    CalcBox focused = CalcBox::Output;

  private:
    std::string output_;
    std::string expression_;
};

}  // namespace kuv
