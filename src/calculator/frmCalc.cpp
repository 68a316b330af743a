/*
 * Builds the calculator window, edits its expression and drives single runs and scripts. Pad
 * buttons, the function list and the image dialog all insert through insertText(), which works at
 * the caret the expression box had before it lost the focus. A single run goes through doCalc(); a
 * script runs one statement per scriptStep(), each step queueing the next through the event loop.
 * scriptBusy_ marks such a chain and keeps other runs out. Closing during a run or script only
 * sets closeAfterRun_, and the step or run that finishes then unloads the window.
 */
#include "calculator/frmCalc.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QTimer>

#include "calculator/calc_function_list.h"
#include "calculator/calc_script.h"
#include "calculator/do_calc.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/form_style.h"
#include "host/host.h"

namespace kuv::gui {

namespace {

// The boxes' faces: the layout asks for 12 and 9.75 points of the forms'
// narrow face, set in pixels at the scale formFont() uses for its 8 points.
QFont boxFont(int pixels) {
    QFont f = formFont();
    f.setPixelSize(pixels);
    return f;
}

// One button of the keypad or the operator pad: its place in its frame
// (column and row), its caption and tooltip, the text it inserts and how
// far before that text's end the caret stands afterwards, and the text it
// appends when the caret stands at the end, if that differs.
struct PadButton {
    // The member that receives the button, so one table row both creates the button and fills its
    // named field.
    QPushButton* frmCalc::*field;
    const char* name;
    int column;
    int row;
    const char* caption;
    const char* tooltip;
    const char* text;
    // Counted from the end of the inserted text: 2 for "min(,)" puts the caret between "(" and
    // ",", and 1 for "sin()" puts it between the brackets.
    int back;
    // Empty means that `text` is appended as well; insertText() makes that choice.
    const char* appendText = "";
};

// clang-format off
constexpr PadButton kKeypad[] = {
    {&frmCalc::cmd7, "cmd7", 0, 0, "7", "", "7", 0},
    {&frmCalc::cmd8, "cmd8", 1, 0, "8", "", "8", 0},
    {&frmCalc::cmd9, "cmd9", 2, 0, "9", "", "9", 0},
    {&frmCalc::cmdOpenBrack, "cmdOpenBrack", 3, 0, "( )", "Parentheses", "()", 1},
    {&frmCalc::cmdApost, "cmdApost", 4, 0, "+/-", "Negation", "(-)", 1},
    {&frmCalc::cmdSine, "cmdSine", 5, 0, "sin", "Sine", "sin()", 1},
    {&frmCalc::cmdArcsin, "cmdArcsin", 6, 0, "arcsin", "Arc Sine", "arcsin()", 1},
    {&frmCalc::cmdLog, "cmdLog", 7, 0, "log", "Logarithm Base 10", "log()", 1},
    {&frmCalc::cmdAbs, "cmdAbs", 8, 0, "abs", "Absolute Value", "abs()", 1},
    {&frmCalc::cmd4, "cmd4", 0, 1, "4", "", "4", 0},
    {&frmCalc::cmd5, "cmd5", 1, 1, "5", "", "5", 0},
    {&frmCalc::cmd6, "cmd6", 2, 1, "6", "", "6", 0},
    {&frmCalc::cmdMultiply, "cmdMultiply", 3, 1, "x", "Multiply", "*", 0},
    {&frmCalc::cmdDivide, "cmdDivide", 4, 1, "/", "Divide", "/", 0},
    {&frmCalc::cmdCos, "cmdCos", 5, 1, "cos", "Cosine", "cos()", 1},
    {&frmCalc::cmdArccos, "cmdArccos", 6, 1, "arccos", "Arc Cosine", "arccos()", 1},
    {&frmCalc::cmdLn, "cmdLn", 7, 1, "ln", "Natural Logarithm", "ln()", 1},
    {&frmCalc::cmdMin, "cmdMin", 8, 1, "min", "Minimum", "min(,)", 2},
    {&frmCalc::cmd1, "cmd1", 0, 2, "1", "", "1", 0},
    {&frmCalc::cmd2, "cmd2", 1, 2, "2", "", "2", 0},
    {&frmCalc::cmd3, "cmd3", 2, 2, "3", "", "3", 0},
    {&frmCalc::cmdAdd, "cmdAdd", 3, 2, "+", "Add", "+", 0},
    {&frmCalc::cmdSubtract, "cmdSubtract", 4, 2, "-", "Subtract", "-", 0},
    {&frmCalc::cmdTan, "cmdTan", 5, 2, "tan", "Tangent", "tan()", 1},
    {&frmCalc::cmdArctan, "cmdArctan", 6, 2, "arctan", "Arc Tangent", "arctan()", 1},
    {&frmCalc::cmdE, "cmdE", 7, 2, "Exp", "Natural Antilogarithm", "Exp()", 1},
    {&frmCalc::cmdMax, "cmdMax", 8, 2, "max", "Maximum", "max(,)", 2},
    {&frmCalc::cmd0, "cmd0", 0, 3, "0", "", "0", 0},
    {&frmCalc::cmdDec, "cmdDec", 1, 3, ".", "", ".", 0},
    {&frmCalc::cmdPi, "cmdPi", 2, 3, "pi", "3.1416", "3.1416", 0, "3.14159265"},
    {&frmCalc::cmdSqrt, "cmdSqrt", 3, 3, "sqrt", "Square Root", "sqrt()", 1},
    {&frmCalc::cmdSpc, "cmdSpc", 4, 3, "sqr", "Square", "^2", 0},
    {&frmCalc::cmdXtoY, "cmdXtoY", 5, 3, "y^x", "Exponentiate", "^", 0},
    {&frmCalc::cmdRecip, "cmdRecip", 6, 3, "1 / x", "Reciprocal", "1/()", 1},
    // rad( becomes a product with the degree's size in radians when the
    // expression is normalised, so it is arithmetic.
    {&frmCalc::cmdRad, "cmdRad", 7, 3, "radians", "Convert To Radians", "rad()", 1},
};

constexpr PadButton kOperatorPad[] = {
    {&frmCalc::cmdEqual, "cmdEqual", 0, 0, "=", "Equal To", "=", 0},
    {&frmCalc::cmdNotEqual, "cmdNotEqual", 1, 0, "<>", "Not Equal To", "<>", 0},
    {&frmCalc::cmdAND, "cmdAND", 2, 0, "AND", "Boolean Overlay AND", "AND(,)", 2},
    {&frmCalc::cmdLessThan, "cmdLessThan", 0, 1, "<", "Less Than", "<", 0},
    {&frmCalc::cmdGreaterThan, "cmdGreaterThan", 1, 1, ">", "Greater Than", ">", 0},
    {&frmCalc::cmdNot, "cmdNot", 2, 1, "NOT", "Boolean Overlay NOT", "NOT(,)", 2},
    {&frmCalc::cmdLessEqual, "cmdLessEqual", 0, 2, "<=", "Less Than/Equal To", "<=", 0},
    {&frmCalc::cmdGreaterEqual, "cmdGreaterEqual", 1, 2, ">=", "Greater Than/Equal To", ">=", 0},
    {&frmCalc::cmdOr, "cmdOr", 2, 2, "OR", "Boolean Overlay OR", "OR(,)", 2},
    {&frmCalc::cmdXor, "cmdXor", 2, 3, "XOR", "Boolean Overlay XOR", "XOR(,)", 2},
};
// clang-format on

// The pads' grids in twips of their frames.
constexpr int kPadLeft = 120;
constexpr int kPadTop = 240;
// The fourth row ends at 240 + 3 * 450 + 390 = 1980 twips, inside the 2100 of both frames.
constexpr int kPadRowStep = 450;
constexpr int kPadHeight = 390;
// The ninth column ends at 120 + 8 * 695 + 675 = 6355 twips, just inside the 6400 of Frame1, so a
// further column needs a wider frame.
constexpr int kKeypadColumnStep = 695;
constexpr int kKeypadWidth = 675;
// The third column ends at 120 + 2 * 615 + 555 = 1905 twips, inside the 2055 of Frame2.
constexpr int kOperatorColumnStep = 615;
constexpr int kOperatorWidth = 555;

}  // namespace

// The run's view of the window: the two boxes, the expression's selection
// and the focus.
class frmCalc::WindowUi : public CalcUi {
  public:
    explicit WindowUi(frmCalc& window) : w_(window) {}
    std::string outputText() const override { return textOf(w_.txtOutput); }
    std::string expressionText() const override { return textOf(w_.txtExpression); }
    void setOutputText(const std::string& text) override { w_.txtOutput->setText(fromBytes(text)); }
    void setExpressionText(const std::string& text) override {
        w_.txtExpression->setText(fromBytes(text));
    }
    void selectExpression(int start, int length) override {
        w_.txtExpression->setSelection(start, length);
    }
    void setFocus(CalcBox box) override {
        (box == CalcBox::Output ? w_.txtOutput : w_.txtExpression)->setFocus(Qt::OtherFocusReason);
    }
    void showScriptProgress(int step, int count) override {
        // Multiplying before dividing keeps the integer result useful: a width of 100 at step 1 of
        // 3 gives 33, where 1 / 3 first would give 0. A count of 0 gives an empty bar instead of a
        // division by zero.
        const int width = count > 0 ? w_.picScriptProgress->width() * step / count : 0;
        w_.shpScriptProgress->setGeometry(0, 0, width, w_.picScriptProgress->height());
        w_.shpScriptProgress->show();
    }
    void hideScriptProgress() override { w_.shpScriptProgress->hide(); }

  private:
    frmCalc& w_;
};

// ui_ is made before any of the widgets exist, so the constructor of WindowUi may keep the
// reference but must not touch the boxes.
frmCalc::frmCalc()
    : ToolDialog("frmCalc", "Raster Calculator", kClientWidth, kClientHeight),
      ui_(std::make_unique<WindowUi>(*this)) {
    Label1 = place(new QLabel("Output Image:", this), "Label1", 120, 240, 1335, 240);
    txtOutput = place(new QLineEdit(this), "txtOutput", 120, 480, 1335, 355);
    Label2 = new QLabel("=", this);
    Label2->setFont(boxFont(15));
    place(Label2, "Label2", 1560, 480, 180, 355);
    Label3 = place(new QLabel("Expression:", this), "Label3", 1800, 240, 1335, 240);
    txtExpression = place(new QLineEdit(this), "txtExpression", 1800, 480, 6855, 355);
    txtOutput->setFont(boxFont(15));
    txtExpression->setFont(boxFont(15));
    cmdInsert = place(new QPushButton("Insert Image", this), "cmdInsert", 5760, 120, 1215, 315);
    cmdClear = place(new QPushButton("Clear", this), "cmdClear", 7080, 120, 735, 315);
    cmdDel = place(new QPushButton("Delete", this), "cmdDel", 7920, 120, 735, 315);
    cmdInsert->setToolTip("Inserts an image name into the equation");
    cmdClear->setToolTip("Clear the equation");
    cmdDel->setToolTip("Deliete last entry of equation");

    Frame1 = place(new QGroupBox(this), "Frame1", 120, 960, 6400, 2100);
    Frame2 = place(new QGroupBox(this), "Frame2", 6600, 960, 2055, 2100);
    // Places one button from its table row, stores it in the member named by the row and connects
    // its click. Column and row are multiplied by the steps, so moving a button means changing its
    // row in the table only.
    auto makePad = [this](const PadButton& b, QGroupBox* frame, int step, int width) {
        auto* button = place(new QPushButton(b.caption, frame), b.name, kPadLeft + b.column * step,
                             kPadTop + b.row * kPadRowStep, width, kPadHeight);
        if (*b.tooltip) button->setToolTip(b.tooltip);
        this->*b.field = button;
        keypadButton(button, b.text, b.back, b.appendText);
    };
    for (const PadButton& b : kKeypad) makePad(b, Frame1, kKeypadColumnStep, kKeypadWidth);
    for (const PadButton& b : kOperatorPad) makePad(b, Frame2, kOperatorColumnStep, kOperatorWidth);

    Frame3 = place(new QGroupBox(this), "Frame3", 120, 3120, 3855, 1695);
    Label4 = place(new QLabel("Functions:", Frame3), "Label4", 120, 240, 1500, 240);
    listFunction = place(new QListWidget(Frame3), "listFunction", 120, 480, 3615, 780);
    cmdFunction = place(new QPushButton("Insert Function into Expression", Frame3), "cmdFunction",
                        120, 1320, 3615, 315);
    // The item's text is also the key with which insertFunction() and showFunctionHelp() look the
    // function up again. It has to remain the bare name, and names outside ASCII would not survive
    // the way from Latin-1 to UTF-8.
    for (const CalcFunction& f : calcFunctions())
        listFunction->addItem(QString::fromLatin1(f.name));

    Frame4 = place(new QGroupBox(this), "Frame4", 4080, 3120, 4575, 1185);
    Label5 =
        place(new QLabel("Raster Calculator Script File:", Frame4), "Label5", 120, 240, 3000, 240);
    txtScript = place(new QLineEdit(Frame4), "txtScript", 120, 480, 3975, 315);
    cmdOpenFile = place(new QPushButton("...", Frame4), "cmdOpenFile", 4140, 480, 315, 315);
    Label6 = place(new QLabel("Progress:", Frame4), "Label6", 120, 810, 780, 240);
    picScriptProgress = place(new QFrame(Frame4), "picScriptProgress", 960, 810, 960, 255);
    picScriptProgress->setFrameShape(QFrame::Box);
    // A child of picScriptProgress, so its geometry counts from that frame's corner. It starts
    // with no width and hidden until showScriptProgress() sizes and shows it.
    shpScriptProgress = place(new QFrame(picScriptProgress), "shpScriptProgress", 0, 0, 0, 255);
    shpScriptProgress->setStyleSheet("background-color: rgb(0, 255, 0);");
    shpScriptProgress->hide();
    cmdScript = place(new QPushButton("Run Script", Frame4), "cmdScript", 2040, 780, 1080, 315);
    cmdCancelScript =
        place(new QPushButton("Cancel Script", Frame4), "cmdCancelScript", 3180, 780, 1275, 315);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 5160, 4440, 1095, 375);
    cmdCancel = place(new QPushButton("Cancel", this), "cmdCancel", 6360, 4440, 1095, 375);

    txtSyntax = place(new QPlainTextEdit(this), "txtSyntax", 120, 4920, 8535, 855);
    txtSyntax->setReadOnly(true);
    txtSyntax->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtSyntax->setFont(boxFont(12));
    // The read-only box takes the button colour as its background, so that it does not look like a
    // field to type in.
    QPalette face = txtSyntax->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    txtSyntax->setPalette(face);
    txtSyntax->setPlainText("Syntax:\n");

    // Focus given to the window itself goes on to the output name.
    setFocusProxy(txtOutput);

    connect(cmdDel, &QPushButton::clicked, this, [this] { deleteEntry(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { clearExpression(); });
    connect(cmdInsert, &QPushButton::clicked, this, [this] { insertImage(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doCalc(); });
    // Return does not pass through cmdOK, so disabling that button does not hold it back; doCalc()
    // therefore tests scriptBusy_ itself.
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doCalc(); });
    connect(txtExpression, &QLineEdit::returnPressed, this, [this] { doCalc(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(listFunction, &QListWidget::itemClicked, this, [this] { showFunctionHelp(); });
    // The first click of a double click has already shown the help, so the function is inserted
    // with its syntax on view.
    connect(listFunction, &QListWidget::itemDoubleClicked, this, [this] { insertFunction(); });
    connect(cmdFunction, &QPushButton::clicked, this, [this] { insertFunction(); });
    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { openScript(); });
    openOnDoubleClick(txtScript, [this] { openScript(); });
    connect(cmdScript, &QPushButton::clicked, this, [this] { runScript(); });
    connect(cmdCancelScript, &QPushButton::clicked, this, [this] { cancelScript(); });
    // Without this filter the caret would not be kept when a pad button takes the focus, nor the
    // placeholder removed when a key is pressed.
    txtExpression->installEventFilter(this);
}

// Defined in this file because WindowUi is complete only here, and a unique_ptr to an incomplete
// type cannot destroy its object.
frmCalc::~frmCalc() = default;

void frmCalc::keypadButton(QPushButton* button, const QString& text, int back,
                           const QString& appendText) {
    // Text, distance and appended text are captured by value because the click comes long after
    // this call has returned.
    connect(button, &QPushButton::clicked, this,
            [this, text, back, appendText] { insertText(text, back, appendText); });
}

frmCalc::Selection frmCalc::liveSelection() const {
    const QLineEdit* box = txtExpression;
    Selection s;
    // selectionStart() is -1 when nothing is selected, so the caret position has to be asked for
    // separately.
    if (box->hasSelectedText()) {
        s.start = box->selectionStart();
        s.length = static_cast<int>(box->selectedText().size());
    } else {
        s.start = box->cursorPosition();
    }
    return s;
}

// Clicking a button moves the focus away from the box, so the selection is taken from what
// eventFilter() kept at that moment. If the text has changed since, for instance by a run, the
// kept positions no longer fit it and the live ones are used.
frmCalc::Selection frmCalc::selection() const {
    const QLineEdit* box = txtExpression;
    const int length = static_cast<int>(box->text().size());
    // What the box had when it lost the focus holds while its text is unchanged.
    Selection s = !box->hasFocus() && box->text() == keptText_ ? kept_ : liveSelection();
    // Start is limited first because the length depends on it: in a text of 5, start 3 with length
    // 4 becomes length 2.
    s.start = std::clamp(s.start, 0, length);
    s.length = std::clamp(s.length, 0, length - s.start);
    return s;
}

// Common end of the expression edits made by the buttons. The caret is set after setText(), which
// moves it to the end, and is kept along with the text so that the next click finds it even if the
// box has not regained the focus.
void frmCalc::setExpression(const QString& text, int caret) {
    txtExpression->setText(text);
    txtExpression->setCursorPosition(caret);
    kept_ = {caret, 0};
    keptText_ = text;
    // With this reason the line edit leaves the caret alone; a tab reason would select the whole
    // text.
    txtExpression->setFocus(Qt::OtherFocusReason);
}

// Appends when the selection starts at the end, otherwise replaces the selection or inserts at the
// caret. Appending "sin()" with back 1 to "2*" gives "2*sin()" with the caret at 7 - 1 = 6.
// Inserting "min(,)" with back 2 at position 2 of "1+2" gives "1+min(,)2" with the caret at 2 + 6
// - 2 = 6. Only the first way uses appendText, so pi has more digits at the end than in the
// middle.
void frmCalc::insertText(const QString& text, int back, const QString& appendText) {
    const QString expression = txtExpression->text();
    const Selection s = selection();
    if (s.start >= expression.size()) {
        const QString appended = expression + (appendText.isEmpty() ? text : appendText);
        setExpression(appended, static_cast<int>(appended.size()) - back);
        return;
    }
    const QString changed = expression.left(s.start) + text + expression.mid(s.start + s.length);
    setExpression(changed, s.start + static_cast<int>(text.size()) - back);
}

void frmCalc::deleteEntry() {
    const QString expression = txtExpression->text();
    // Leaves early because the branch for the end would set the caret to -1; the call still
    // returns the focus to the box.
    if (expression.isEmpty()) {
        setExpression(expression, 0);
        return;
    }
    const Selection s = selection();
    // At the end this removes the character before the caret, elsewhere the one after it: "12+3"
    // becomes "12+" with the caret at 4, but "1+3" with the caret at 1.
    if (s.start >= expression.size()) {
        setExpression(expression.left(expression.size() - 1),
                      static_cast<int>(expression.size()) - 1);
    } else if (s.length > 0) {
        setExpression(expression.left(s.start) + expression.mid(s.start + s.length), s.start);
    } else {
        setExpression(expression.left(s.start) + expression.mid(s.start + 1), s.start);
    }
}

void frmCalc::clearExpression() {
    setExpression("", 0);
}

void frmCalc::insertImage() {
    // Must be set before the request, since takeDialogAnswer() decides by it where the name goes;
    // openScript() sets it to 1.
    dialogTarget_ = 0;
    requestFile("|KUV Image File (*.dep)|", "",
                [this](const std::string& name) { takeDialogAnswer(name); });
}

void frmCalc::takeDialogAnswer(const std::string& name) {
    if (dialogTarget_ == 0)
        insertText("'" + fromBytes(name) + "'");
    else
        txtScript->setText(fromBytes(name));
}

bool frmCalc::removePlaceholder() {
    const QString placeholder = QString::fromLatin1(kPlaceholder);
    // Acts only while the selection is exactly the placeholder, so a partly selected or edited one
    // stays as text.
    if (txtExpression->selectedText() != placeholder) return false;
    QString expression = txtExpression->text();
    // Takes out each occurrence, not just the selected one.
    expression.remove(placeholder);
    txtExpression->setText(expression);
    // The caret goes before the last character, which in "sin()" is position 4, between the
    // brackets. An empty text gives 0 instead of -1.
    txtExpression->setCursorPosition(std::max(0, static_cast<int>(expression.size()) - 1));
    return true;
}

void frmCalc::setHelpText(const QString& text) {
    if (QMainWindow* main = mainWindow())
        if (auto* label = main->findChild<QLabel*>("lblHelp")) label->setText(text);
}

// Returns whether the run took place, not whether an image was written; `written` carries that to
// the script decision.
bool frmCalc::doCalc() {
    if (scriptBusy_) return false;
    bool written = false;
    // The qualified name is needed because the member doCalc() hides the function of the
    // namespace.
    const bool ran = guardedRun(cmdOK, [this, &written] { written = kuv::doCalc(state_, *ui_); });
    // A pending close comes before the script: a paused script is not continued in a window that
    // is going away.
    if (ran && closeAfterRun_) {
        unload();
        return ran;
    }
    // A run that writes its output continues a paused script.
    if (ran && scriptHandsBack(state_.script, written)) {
        scriptBusy_ = true;
        // Marks a chain resumed by OK, so that scriptStep() leaves the expression in the box when
        // it ends.
        chainFromRunScript_ = false;
        updateScriptControls();
        queueScriptStep();
    }
    return ran;
}

void frmCalc::cancel() {
    // Only flags are set while work is in progress. The window is unloaded by doCalc() once its
    // run returns, or by scriptStep() once the chain stops.
    if (running() || scriptBusy_) {
        state_.script.scriptRunning = 0;
        closeAfterRun_ = true;
        return;
    }
    unload();
}

void frmCalc::insertFunction() {
    QListWidgetItem* item = listFunction->currentItem();
    // The list can have a current item that is not selected, and such an item does not count as a
    // choice.
    if (!item || !item->isSelected()) return;
    const auto f = calcFunction(item->text().toStdString());
    if (!f) return;
    insertText(QString::fromLatin1(f->templ), f->caretBack);
}

void frmCalc::showFunctionHelp() {
    QListWidgetItem* item = listFunction->currentItem();
    if (!item || !item->isSelected()) return;
    const auto f = calcFunction(item->text().toStdString());
    if (!f) return;
    txtSyntax->setPlainText(fromBytes(f->help).replace("\r\n", "\n"));
}

void frmCalc::openScript() {
    if (scriptBusy_ || running()) return;
    dialogTarget_ = 1;
    requestFile("|Raster Calc Script (*.rcs)|", "",
                [this](const std::string& name) { takeDialogAnswer(name); });
}

bool frmCalc::runScript() {
    if (scriptBusy_ || running() || unloading()) return false;
    // A script that cannot be read leaves the controls and flags as they were.
    if (!readCalcScript(textOf(txtScript), state_.script)) return false;
    // Set before updateScriptControls(), which derives the buttons' state from it.
    scriptBusy_ = true;
    chainFromRunScript_ = true;
    updateScriptControls();
    queueScriptStep();
    return true;
}

void frmCalc::cancelScript() {
    // Clears only the script's own flag; scriptBusy_ stays set until scriptStep() sees the chain
    // end and frees the buttons.
    state_.script.scriptRunning = 0;
    host().processEvents();
}

void frmCalc::queueScriptStep() {
    // Going through the event loop lets the window repaint between statements and keeps steps from
    // nesting. With `this` as context the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { scriptStep(); });
}

void frmCalc::scriptStep() {
    if (!scriptBusy_) return;
    // Both the event processing and the statement can end with the window destroyed, so this
    // pointer is tested after each before a member is touched.
    QPointer<frmCalc> self(this);
    // Between statements the user's input runs, so a Cancel Script clicked
    // during the last statement is seen before the next one starts. Closing
    // the window meanwhile is put off until the script has stopped.
    QCoreApplication::processEvents();
    if (!self) return;
    if (closeAfterRun_) state_.script.scriptRunning = 0;
    // Stays false if guardedRun() does not carry out the work, which ends the chain instead of
    // queueing forever.
    bool handsBack = false;
    guardedRun(cmdOK, [this, &handsBack] { handsBack = runNextScriptLine(state_, *ui_); });
    if (!self) return;
    if (handsBack && !unloading()) {
        updateScriptControls();
        queueScriptStep();
        return;
    }
    // The script has ended, paused or been dropped.
    scriptBusy_ = false;
    // Clears the expression box after a chain begun by Run Script; one resumed from doCalc() keeps
    // its text.
    if (chainFromRunScript_) txtExpression->setText("");
    chainFromRunScript_ = false;
    updateScriptControls();
    // Comes last because no member may be used once the window is unloaded.
    if (closeAfterRun_) unload();
}

void frmCalc::updateScriptControls() {
    const bool idle = !scriptBusy_;
    cmdOK->setEnabled(idle && !running());
    cmdScript->setEnabled(idle);
    cmdOpenFile->setEnabled(idle);
    // Not tied to `idle`: a paused script leaves scriptBusy_ false, and this button must still be
    // able to clear its flag.
    cmdCancelScript->setEnabled(true);
}

bool frmCalc::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == txtExpression) {
        if (type == QEvent::FocusIn) {
            setHelpText(kExpressionHelp);
        } else if (type == QEvent::FocusOut) {
            // Runs before the box drops its selection.
            removePlaceholder();
            // Read after the placeholder is gone, as its removal moves the caret. liveSelection()
            // is called directly because selection() could hand back the positions kept earlier
            // when the text has not changed.
            kept_ = liveSelection();
            keptText_ = txtExpression->text();
            setHelpText("");
        } else if (type == QEvent::KeyPress) {
            // Before the key takes effect; the key then goes on to the box.
            removePlaceholder();
        }
    }
    // A window is not closed while its run or script is in progress: it
    // closes when the run ends, or once the script's running statement has.
    if (type == QEvent::Close && (running() || scriptBusy_) && watched == frameOf(this)) {
        event->ignore();
        closeAfterRun_ = true;
        state_.script.scriptRunning = 0;
        // Returning true keeps the event from the frame's own handler, which could accept the
        // close again.
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
