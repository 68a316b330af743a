#pragma once
// frmCalc: the "Raster Calculator" window. The user names an output image,
// builds an expression over images and numbers with the keypad, the
// operator pad, Delete, Clear and Insert Image (or types it), and runs it
// with OK or Enter in either box. Every opening makes a new window with its
// own calculator state, so several can run side by side. Unlike the tool
// dialogs, a run neither hides nor closes the window: it stays open for the
// next expression.
//
// The function list shows each statement's syntax help when clicked and
// inserts its template into the expression on a double click or "Insert
// Function into Expression". Run Script runs the script file named in the
// script box one statement after another, each started after the previous
// run has returned, with the green bar showing how far it has got.
//
// The run reads and sets the two boxes through a CalcUi over this window's
// widgets. While a run is in progress OK is disabled and OK or Enter start
// nothing; while a script runs OK, Run Script and "..." are disabled too,
// and Cancel Script stays live. Cancel or closing the frame then waits for
// the run (or the script's running statement) to end.

#include <memory>
#include <string>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "calculator/calc_state.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmCalc : public ToolDialog {
    Q_OBJECT
  public:
    frmCalc();
    ~frmCalc() override;

    // OK and Enter in either box: one calculator run over the two boxes.
    // Returns false, starting nothing, while a run or a script is in
    // progress. A run that writes its output continues a paused script.
    bool doCalc();

    // The insertion rule: `text` is appended when the caret stands at the
    // end of the expression (`appendText` instead, when given), else it
    // replaces the selection or goes in at the caret; the caret then stands
    // `back` characters before the end of the inserted text, and the box has
    // the focus.
    void insertText(const QString& text, int back = 0, const QString& appendText = {});
    // Delete: the last character when the caret is at the end, else the
    // selection, else the character after the caret.
    void deleteEntry();
    // Clear: the expression box emptied.
    void clearExpression();
    // Insert Image: asks the shared file dialog for an image; its answer is
    // inserted between apostrophes into this window's expression.
    void insertImage();
    // Cancel: closes the window (after the run, when one is in progress).
    void cancel();
    // The template of the name selected in the function list, inserted by
    // the insertion rule; nothing without a selected name.
    void insertFunction();
    // The help text of the selected name into the syntax box.
    void showFunctionHelp();
    // "..." and a double click in the script box: asks for a script.
    void openScript();
    // Run Script: loads the named script and starts its first statement.
    // Returns false when it started nothing.
    bool runScript();
    // Cancel Script: the script is dropped once its running statement ends.
    void cancelScript();
    // True from Run Script (or a run that continues a paused script) until
    // the script ends, pauses or is dropped.
    bool scriptBusy() const { return scriptBusy_; }

    // The state of this window's runs.
    const CalcState& state() const { return state_; }

    // The window's outer size and the openers' Top, in twips.
    static constexpr int kWidth = 8910;
    static constexpr int kHeight = 6435;
    static constexpr int kTop = 1000;
    // The client area inside the frame.
    static constexpr int kClientWidth = 8790;
    static constexpr int kClientHeight = 5925;

    // The text of the function templates' placeholder, removed when it is
    // selected at a key press or when the box loses the focus.
    static constexpr const char* kPlaceholder = "Image,value1,from,to,value2,...";
    // lblHelp while the expression box has the focus.
    static constexpr const char* kExpressionHelp =
        "Image names must be contained within apostrophes, e.g. 'image1'.";

    QLabel* Label1;  // "Output Image:"
    QLineEdit* txtOutput;
    QLabel* Label2;  // "="
    QLabel* Label3;  // "Expression:"
    QLineEdit* txtExpression;
    QPushButton* cmdInsert;
    QPushButton* cmdClear;
    QPushButton* cmdDel;

    QGroupBox* Frame1;  // the keypad
    QPushButton* cmd0;
    QPushButton* cmd1;
    QPushButton* cmd2;
    QPushButton* cmd3;
    QPushButton* cmd4;
    QPushButton* cmd5;
    QPushButton* cmd6;
    QPushButton* cmd7;
    QPushButton* cmd8;
    QPushButton* cmd9;
    QPushButton* cmdDec;
    QPushButton* cmdPi;
    QPushButton* cmdOpenBrack;
    QPushButton* cmdApost;
    QPushButton* cmdAdd;
    QPushButton* cmdSubtract;
    QPushButton* cmdMultiply;
    QPushButton* cmdDivide;
    QPushButton* cmdXtoY;
    QPushButton* cmdSpc;
    QPushButton* cmdRecip;
    QPushButton* cmdSqrt;
    QPushButton* cmdAbs;
    QPushButton* cmdLog;
    QPushButton* cmdLn;
    QPushButton* cmdE;
    QPushButton* cmdSine;
    QPushButton* cmdCos;
    QPushButton* cmdTan;
    QPushButton* cmdArcsin;
    QPushButton* cmdArccos;
    QPushButton* cmdArctan;
    QPushButton* cmdRad;
    QPushButton* cmdMin;
    QPushButton* cmdMax;

    QGroupBox* Frame2;  // the operator pad
    QPushButton* cmdEqual;
    QPushButton* cmdNotEqual;
    QPushButton* cmdLessThan;
    QPushButton* cmdGreaterThan;
    QPushButton* cmdLessEqual;
    QPushButton* cmdGreaterEqual;
    QPushButton* cmdAND;
    QPushButton* cmdNot;
    QPushButton* cmdOr;
    QPushButton* cmdXor;

    QGroupBox* Frame3;  // the functions
    QLabel* Label4;     // "Functions:"
    QListWidget* listFunction;
    QPushButton* cmdFunction;

    QGroupBox* Frame4;  // the script
    QLabel* Label5;     // "Raster Calculator Script File:"
    QLineEdit* txtScript;
    QPushButton* cmdOpenFile;
    QLabel* Label6;  // "Progress:"
    QFrame* picScriptProgress;
    QFrame* shpScriptProgress;
    QPushButton* cmdScript;
    QPushButton* cmdCancelScript;

    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPlainTextEdit* txtSyntax;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The expression box's caret and selection as the editing buttons see
    // them: live while the box has the focus, else as it had them when it
    // lost the focus (a box that loses the focus drops its selection).
    struct Selection {
        int start = 0;
        int length = 0;
    };
    Selection selection() const;
    // The box's own caret and selection.
    Selection liveSelection() const;
    // Sets the expression's text and caret, and gives the box the focus.
    void setExpression(const QString& text, int caret);
    // The placeholder rule; true when it removed the placeholder.
    bool removePlaceholder();
    void setHelpText(const QString& text);
    void keypadButton(QPushButton* button, const QString& text, int back,
                      const QString& appendText);
    void takeDialogAnswer(const std::string& name);
    // Queues the script's next statement, after pending events have run.
    void queueScriptStep();
    void scriptStep();
    // The run controls as the script's state asks.
    void updateScriptControls();

    class WindowUi;
    CalcState state_;
    std::unique_ptr<WindowUi> ui_;
    // Which box takes the next file chosen in the file dialog: 0 the
    // expression (Insert Image), 1 the script box.
    int dialogTarget_ = 0;
    Selection kept_;
    QString keptText_;
    bool closeAfterRun_ = false;
    bool scriptBusy_ = false;
    // The running chain of statements was started by Run Script, whose end
    // empties the expression box.
    bool chainFromRunScript_ = false;
};

}  // namespace kuv::gui
