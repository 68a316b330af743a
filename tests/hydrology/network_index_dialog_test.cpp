// The Network Index dialog: the mask controls, the background value's key
// rule, Enter in the output box and in the background value, refusals
// keeping the entries, and its layout.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "host/recording_host.h"
#include "hydrology/frmNetworkIndex.h"
#include "hydrology/run_network_index.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmNetworkIndex;

// Drives the dialog against real files in a temporary directory, with a RecordingHost collecting
// the messages it raises. The DEM is one row falling east, so the four cells form a single flow
// path, and the mask sets only the first cell apart. The members are built before the constructor
// body uses them. They are destroyed after the destructor body, so leftover windows close while
// the host and the directory still exist.
class NetworkIndexDialog : public ::testing::Test {
  protected:
    NetworkIndexDialog() {
        rec.setWorkingDirectory(dir.path());
        writeImageFile(dir / "dem.dep", 4, 1, {4, 3, 2, 1}, 10.0);
        writeImageFile(dir / "wi.dep", 4, 1, {5, 2, 7, 4}, 10.0);
        writeImageFile(dir / "mask.dep", 4, 1, {1, 2, 2, 2}, 10.0);
    }
    ~NetworkIndexDialog() override { closeTopLevelWindows(); }
    // The dialog has no parent and no owner here. A run may destroy it, so a test that expects
    // this must hold it in a QPointer.
    frmNetworkIndex* open() {
        auto* d = new frmNetworkIndex;
        gui::placeStandard(d, 1000);
        gui::showChild(d);
        return d;
    }
    // Sets only the text boxes and leaves the option buttons alone. Background 1 matches the first
    // mask cell, which excludes it from the walks.
    void fill(frmNetworkIndex* d) {
        d->txtDEM->setText("dem");
        d->txtWetnessIndex->setText("wi");
        d->txtOutput->setText("ni");
        d->txtMask->setText("mask");
        d->txtStreamValue->setText("1");
    }
    // sendEvent delivers the key synchronously, so the caller can check the result on the next
    // line. The text is passed separately because "5" and "%" can come from the same physical key.
    static void press(QWidget* w, Qt::Key key, const QString& text,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &e);
    }

    TempDir dir;
    RecordingHost rec;
    ScopedHost scope{rec};
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(NetworkIndexDialog, DefaultsAndTheMaskControls) {
    frmNetworkIndex* d = open();
    EXPECT_EQ(d->windowTitle(), "Network Index");
    EXPECT_TRUE(d->optNI->isChecked());
    EXPECT_TRUE(d->optYes->isChecked());
    d->txtMask->setText("mask");
    d->txtStreamValue->setText("3");
    d->optNo->click();
    // isHidden() reads each control's own hidden state, so the result doesn't depend on whether
    // its parent window is showing.
    EXPECT_TRUE(d->txtMask->isHidden() && d->cmdOpen2->isHidden() &&
                d->txtStreamValue->isHidden() && d->Label1->isHidden());
    EXPECT_EQ(d->txtMask->text(), "");
    d->optYes->click();
    EXPECT_FALSE(d->txtMask->isHidden() || d->cmdOpen2->isHidden() ||
                 d->txtStreamValue->isHidden() || d->Label1->isHidden());
    // Switching the mask off and on empties the mask name but keeps the background value.
    EXPECT_EQ(d->txtStreamValue->text(), "3");
    EXPECT_FALSE(d->options().reinfiltrationZones);
    d->optReinfiltrateZones->click();
    EXPECT_TRUE(d->options().reinfiltrationZones);
}

TEST_F(NetworkIndexDialog, TheBackgroundValueTakesWhatANumberTypes) {
    frmNetworkIndex* d = open();
    QLineEdit* box = d->txtStreamValue;
    box->setFocus();
    struct Key {
        Qt::Key key;
        const char* text;
        Qt::KeyboardModifiers mods;
        bool passes;
    };
    const Key keys[] = {
        {Qt::Key_5, "5", Qt::NoModifier, true},
        {Qt::Key_5, "5", Qt::KeypadModifier, true},
        {Qt::Key_Minus, "-", Qt::KeypadModifier, true},
        {Qt::Key_Period, ".", Qt::NoModifier, true},
        {Qt::Key_Backspace, "", Qt::NoModifier, true},
        {Qt::Key_Left, "", Qt::NoModifier, true},
        {Qt::Key_Shift, "", Qt::ShiftModifier, true},
        // Shift with 5 types "%": refused.
        {Qt::Key_Percent, "%", Qt::ShiftModifier, false},
        {Qt::Key_A, "a", Qt::NoModifier, false},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.text);
        rec.clear();
        // Refilled for each key because a refused key empties the box. Two characters are needed:
        // Backspace leaves "1", so the check for a non-empty box still holds.
        box->setText("12");
        press(box, k.key, k.text, k.mods);
        if (k.passes) {
            EXPECT_TRUE(rec.messages.empty());
            EXPECT_FALSE(box->text().isEmpty());
        } else {
            EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{networktext::kInvalidValue}));
            EXPECT_EQ(rec.messages[0].title, kTitleError);
            EXPECT_EQ(box->text(), "");
        }
    }
    // A pasted text is refused at OK; the dialog keeps its entries.
    rec.clear();
    fill(d);
    // setText() sends no key event, so the bad text gets past the key rule and is caught only at
    // OK. Unlike a refused key, this refusal leaves the text in place.
    d->txtStreamValue->setText("1x");
    d->cmdOK->click();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{networktext::kInvalidValue}));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtStreamValue->text(), "1x");
    EXPECT_FALSE(fs::exists(dir / "ni.dep"));
}

TEST_F(NetworkIndexDialog, EnterInTheOutputOrTheBackgroundValueRuns) {
    // QPointer turns null when the dialog is destroyed, so the check below tells deletion from
    // mere hiding.
    QPointer<frmNetworkIndex> d = open();
    fill(d);
    emit d->txtOutput->returnPressed();
    settle();
    EXPECT_TRUE(d.isNull());
    // Cell 1 is background and stays 0. The others take the least wetness from themselves onward:
    // min(2, 7, 4) = 2, min(7, 4) = 4, and 4.
    EXPECT_EQ(readDataFile(dir / "ni.kuv"), (std::vector<float>{0, 2, 4, 4}));

    settings().keepDialogsOpen = true;
    frmNetworkIndex* kept = open();
    fill(kept);
    kept->txtOutput->setText("zones");
    kept->optReinfiltrateZones->click();
    kept->optNo->click();
    kept->optYes->click();
    // Needed again because choosing No cleared the mask name; the background value 1 survived.
    kept->txtMask->setText("mask");
    // Goes through the key handler rather than the signal, so it also shows that Return is not
    // refused as a non-numeric character.
    press(kept->txtStreamValue, Qt::Key_Return, "\r");
    EXPECT_TRUE(kept->isVisible());
    // The first cell is background and starts no walk, so none enters the
    // second.
    EXPECT_EQ(readDataFile(dir / "zones.kuv"), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(NetworkIndexDialog, ADimensionRefusalShowsTheDialogAgain) {
    // Still four cells, but 2 by 2 instead of 4 by 1, so comparing cell counts alone would not
    // detect the mismatch.
    writeImageFile(dir / "wi.dep", 2, 2, {1, 1, 1, 1}, 10.0);
    frmNetworkIndex* d = open();
    fill(d);
    d->cmdOK->click();
    settle();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{networktext::kWetnessDimensions}));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtWetnessIndex->text(), "wi");
}

TEST_F(NetworkIndexDialog, LayoutFitsTheForm) {
    // Declared before open() so that a main window exists when the dialog is placed and shown.
    ScopedMainWindow main;
    frmNetworkIndex* d = open();
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmNetworkIndex"));
}

}  // namespace
}  // namespace kuv::test
