/*
 * Takes a TIN file, an output name and a grid resolution and passes them to runRasterizeTIN. The
 * run starts from OK, from Enter in the output box through its signal, or from Enter in the
 * resolution box through eventFilter. That filter also turns away invalid keys before the box
 * receives them. OpenFile shortens some of the chosen names before showing them.
 */
#include "vector/frmTIN2Grid.h"

#include <QKeyEvent>

#include "dialogs/child_windows.h"
#include "dialogs/min_max_keys.h"
#include "host/host.h"
#include "raster/message_texts.h"
#include "vector/run_rasterize_tin.h"

namespace kuv::gui {

namespace {
constexpr const char* kTinFilter = "|KUV TIN File (*.tin)|";
}

frmTIN2Grid::frmTIN2Grid()
    : ToolDialog("frmTIN2Grid", "Rasterize TIN (convert to grid)", 4350, 2955) {
    const FileFrame input = placeFileFrame({"Input TIN File:",
                                            "Frame1",
                                            {248, 120, 3855, 735},
                                            "txtInput",
                                            {120, 240, 3135, 315},
                                            "cmdOpenFile",
                                            {3360, 270, 300, 255}},
                                           [this] { OpenFile(); });
    Frame1 = input.frame;
    txtInput = input.box;
    cmdOpenFile = input.button;

    const FileFrame output = placeNameFrame(
        {"Output File Name:", "Frame2", {248, 960, 3855, 735}, "txtOutput", {120, 240, 3615, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    Label1 = place(new QLabel("Desired grid resolution:", this), "Label1", 848, 1935, 2055, 255);
    txtGridRes = place(new QLineEdit(this), "txtGridRes", 2888, 1920, 735, 285);
    txtGridRes->setAlignment(Qt::AlignRight);
    txtGridRes->installEventFilter(this);

    const OkCancel buttons = placeOkCancel({908, 2400, 1215, 315}, "cmdExit",
                                           {2258, 2400, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtInput, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, txtGridRes);
    setTabOrder(txtGridRes, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    // Only the output box is connected. The resolution box has its Enter taken by eventFilter, so
    // its own signal would not come from that key.
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

bool frmTIN2Grid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtGridRes && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is tested before the verdict, so it starts the run whatever minMaxKeyVerdict would
        // say of it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            doYourThing();
            return true;
        }
        // The verdict rests on the key code and modifiers, not on the typed text.
        if (minMaxKeyVerdict(key->key(), key->modifiers()) == KeyVerdict::Invalid) {
            host().message(MessageIcon::Exclamation, kTitleError, kInvalidValue);
            txtGridRes->clear();
            // The rejected key stops here, so the box is left empty and does not receive the
            // character.
            return true;
        }
    }
    return ToolDialog::eventFilter(watched, event);
}

RasterizeTinOptions frmTIN2Grid::options() const {
    // The fourth member has no control in this dialog and gets its default value.
    return {textOf(txtInput), textOf(txtOutput), textOf(txtGridRes), {}};
}

void frmTIN2Grid::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        RasterizeTinOptions o = options();
        return runRasterizeTIN(o, onValidated);
    });
}

void frmTIN2Grid::OpenFile() {
    requestFile(kTinFilter, "", [this](const std::string& answer) {
        std::string name = answer;
        // A bare name stands for the working directory's file with ".tin";
        // a path keeps its extension, so that it is found as typed.
        const bool bare = name.find('/') == std::string::npos;
        // Thus hill.tin becomes hill and /data/hill.tin stays whole. Only one ending goes, so
        // a.tin.tin becomes a.tin. The length test keeps a name that is just .tin from becoming
        // empty, and the comparison heeds case.
        if (bare && name.size() > 4 && name.compare(name.size() - 4, 4, ".tin") == 0)
            name.resize(name.size() - 4);
        txtInput->setText(fromBytes(name));
    });
}

}  // namespace kuv::gui
