/*
 * Builds the Reclass dialog and turns its controls into a ReclassOptions for runReclass. The radio
 * buttons go through methodChosen, which shows the input boxes of the chosen method; OK leads to
 * doYourThing, which reads the controls through options(). The rule box also goes to and from disk
 * through saveRules and loadRules. Its text has LF line ends on screen but CR LF in files and
 * options, so each crossing converts.
 */
#include "analysis/frmReclass.h"

#include <filesystem>

#include <QFontDatabase>

#include "analysis/reclass_rule_file.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/host.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace {

constexpr const char* kRuleFilter = "|KUV Reclass File (*.rcl)|";

// A rule file's name from the file dialog: without a folder it is in the
// working directory.
std::filesystem::path ruleFilePath(const std::string& name) {
    // "rules.rcl" has no parent path and becomes workingDirectory() / "rules.rcl"; "sub/rules.rcl"
    // has one and is returned unchanged, although it is relative.
    const std::filesystem::path p(name);
    return p.has_parent_path() ? p : host().workingDirectory() / p;
}

// The box shows lines with LF; the rules and the files have CR LF.
std::string withCrLf(const QString& boxText) {
    // The text must hold bare LF only: a CR LF already in it would come out as CR CR LF.
    QString t = boxText;
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return toBytes(t);
}

}  // namespace

frmReclass::frmReclass() : ToolDialog("frmReclass", "Reclass", 6825, 4710) {
    const FileFrame input = placeFileFrame({"Image for Reclassification:",
                                            "Frame1",
                                            {120, 120, 3255, 735},
                                            "txtDEM",
                                            {120, 300, 2535, 315},
                                            "cmdOpenFile",
                                            {2760, 300, 375, 315}},
                                           [this] { OpenDEMFile(); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;
    const FileFrame output = placeNameFrame({"Output Image Name:",
                                             "Frame2",
                                             {120, 960, 3255, 735},
                                             "txtOutput",
                                             {120, 300, 3015, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame4 = place(new QGroupBox("Class Options:", this), "Frame4", 120, 1800, 3255, 2175);
    optUser = place(new QRadioButton("User-defined", Frame4), "optUser", 240, 300, 2800, 300);
    optAuto = place(new QRadioButton("Auto-define", Frame4), "optAuto", 240, 630, 2800, 300);
    optNumClass =
        place(new QRadioButton("Number of classes", Frame4), "optNumClass", 240, 960, 1800, 300);
    txtNumClass = place(new QLineEdit(Frame4), "txtNumClass", 2100, 930, 1000, 315);
    Label7 = place(new QLabel("Class size:", Frame4), "Label7", 240, 1380, 1500, 300);
    txtClassSize = place(new QLineEdit(Frame4), "txtClassSize", 1800, 1350, 1300, 315);
    Label8 = place(new QLabel("Starting value:", Frame4), "Label8", 240, 1770, 1500, 300);
    txtStartingValue = place(new QLineEdit(Frame4), "txtStartingValue", 1800, 1740, 1300, 315);
    // Hidden by hand, because the toggled connections are made further down and the setChecked
    // below does not reach methodChosen. This start state has to match what methodChosen shows for
    // optUser.
    for (QLineEdit* box : {txtNumClass, txtClassSize, txtStartingValue}) {
        box->setAlignment(Qt::AlignRight);
        box->hide();
    }
    optUser->setChecked(true);

    Frame3 = place(new QGroupBox(this), "Frame3", 3480, 120, 3225, 3855);
    Label1 = place(new QLabel("Reclass Syntax:", Frame3), "Label1", 120, 240, 2985, 255);
    Label2 =
        place(new QLabel("Value1/From/To just less than", Frame3), "Label2", 240, 510, 2865, 255);
    Label3 = place(new QLabel("Value2/From/To just less than ...", Frame3), "Label3", 240, 780,
                   2865, 255);
    // By the syntax above, the two sample lines meet without overlap: 99 gets 0 from the first,
    // while 100, not being less than 100, gets 1 from the second.
    Label4 = place(new QLabel("e.g.", Frame3), "Label4", 240, 1080, 540, 255);
    Label5 = place(new QLabel("0/1/100", Frame3), "Label5", 840, 1080, 2000, 255);
    Label6 = place(new QLabel("1/100/200", Frame3), "Label6", 840, 1350, 2000, 255);
    Text1 = place(new QPlainTextEdit(Frame3), "Text1", 120, 1680, 2985, 1230);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont ruleFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    ruleFont.setPointSizeF(9.75);
    Text1->setFont(ruleFont);
    cmdClear = place(new QPushButton("Clear", Frame3), "cmdClear", 120, 3000, 900, 375);
    Command2 = place(new QPushButton("Open .rcl File", Frame3), "Command2", 1110, 3000, 1995, 375);
    Command1 =
        place(new QPushButton("Save As .rcl File", Frame3), "Command1", 1110, 3420, 1995, 375);

    const OkCancel buttons = placeOkCancel({3480, 4140, 1500, 420}, "cmdCancel",
                                           {5205, 4140, 1500, 420}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdCancel = buttons.cancel;

    // A change of method toggles two buttons, the old one off and the new one on; testing the flag
    // makes methodChosen run once, for the new one.
    for (QRadioButton* option : {optUser, optAuto, optNumClass})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) methodChosen();
        });
    connect(cmdClear, &QPushButton::clicked, this, [this] { Text1->clear(); });
    connect(Command2, &QPushButton::clicked, this, [this] { openRuleFile(); });
    connect(Command1, &QPushButton::clicked, this, [this] { saveRuleFile(); });

    // The calls form a chain, each starting from the widget the last one placed, so their order
    // matters. Tab passes over hidden boxes, which lets one chain serve the three methods.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optUser);
    setTabOrder(optUser, txtNumClass);
    setTabOrder(txtNumClass, txtClassSize);
    setTabOrder(txtClassSize, txtStartingValue);
    setTabOrder(txtStartingValue, Text1);
    setTabOrder(Text1, cmdClear);
    setTabOrder(cmdClear, Command2);
    setTabOrder(Command2, Command1);
    setTabOrder(Command1, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
}

// Hiding a box does not clear it, so text typed for one method is there again when the user
// switches back.
void frmReclass::methodChosen() {
    const bool user = optUser->isChecked();
    const bool autoDefine = optAuto->isChecked();
    Frame3->setVisible(user);
    txtClassSize->setVisible(autoDefine);
    txtStartingValue->setVisible(autoDefine);
    txtNumClass->setVisible(optNumClass->isChecked());
}

// Copies the text boxes whatever the method, hidden ones included, and leaves numbers as unparsed
// text; the method field says which of them the user meant.
ReclassOptions frmReclass::options() const {
    ReclassOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.method = optAuto->isChecked()       ? ReclassMethod::AutoDefine
               : optNumClass->isChecked() ? ReclassMethod::NumberOfClasses
                                          : ReclassMethod::UserDefined;
    o.rulesText = withCrLf(Text1->toPlainText());
    o.classSizeText = textOf(txtClassSize);
    o.startingValueText = textOf(txtStartingValue);
    o.numClassesText = textOf(txtNumClass);
    return o;
}

void frmReclass::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        ReclassOptions o = options();
        return runReclass(o, onValidated);
    });
}

void frmReclass::OpenDEMFile() {
    openImageFile(txtDEM);
}

void frmReclass::openRuleFile() {
    requestFile(kRuleFilter, "", [this](const std::string& name) { loadRules(name); });
}

void frmReclass::saveRuleFile() {
    requestFile(
        kRuleFilter, "", [this](const std::string& name) { saveRules(name); }, "Save File");
    // Runs after requestFile returns, when the file dialog may still be up. Either the dialog or
    // its name box can be missing, hence both tests.
    if (frmDialog* d = frmDialog::current(); d && d->txtFileName) d->txtFileName->setFocus();
}

void frmReclass::loadRules(const std::string& name) {
    const std::optional<std::string> text = readRuleFile(ruleFilePath(name));
    if (!text) {
        refuse(kTitleError, "Digitize file not found.");
        return;
    }
    if (text->empty()) return;  // an empty file leaves the box as it was
    QString t = fromBytes(*text);
    // Back to the LF form that withCrLf expects: a line read as 0/1/100 CR LF is held with LF and
    // saved with one CR LF again.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text1->setPlainText(t);
}

// Resolves the name as loadRules does, so a bare name saved here is found again there. No .rcl is
// added in this method. An empty box is written as empty text, which loadRules then ignores.
void frmReclass::saveRules(const std::string& name) {
    const std::filesystem::path path = ruleFilePath(name);
    if (!writeRuleFile(path, withCrLf(Text1->toPlainText())))
        refuse(kTitleError, "The rule file " + path.string() + " could not be written.");
}

}  // namespace kuv::gui
