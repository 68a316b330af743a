#pragma once
// frmPalette, "Palette Manager": builds and edits one palette in memory,
// shows it as a strip and opens and saves palette files. One shared
// instance, minimisable, no maximise button. It does not touch image
// windows; they take up a saved palette the next time they read it.
//
// The palette is bound to the file it was opened from or saved to. Edits
// are tracked: Close, Exit, the close box, Open and a new number of colours
// ask whether to save them first. A press on the strip asks the colour
// chooser for that row's colour; only the chooser's OK for that request
// changes the row.

#include <functional>
#include <string>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "display/palette_table.h"
#include "host/host.h"

class QAction;
class QGroupBox;
class QMenuBar;

namespace kuv::gui {

class frmPalette : public ToolDialog {
    Q_OBJECT
  public:
    // The outer size in twips.
    static constexpr int kWidth = 7800;
    static constexpr int kHeight = 4170;

    frmPalette();
    // The loaded manager, or nullptr.
    static frmPalette* loaded();

    const PaletteTable& table() const { return table_; }
    // The palette name (lblName) and the file it is bound to ("" for none).
    QString paletteName() const { return lblName->text(); }
    const std::string& palettePath() const { return palettePath_; }
    bool unsaved() const { return unsaved_; }
    // The strip's picture, n pixels wide.
    const QImage& stripPicture() const { return strip_; }
    // The preview bitmap's bytes as built last.
    const std::vector<std::uint8_t>& stripBytes() const { return stripBytes_; }

    // The commands, as their buttons and menu items run them.
    void cmdNumColoursClick();
    void cmdSetClick();
    void cmdBlendClick();
    void cmdCopyClick();
    void cmdClearClick();
    void cmdInverseClick();
    void cmdReverseClick();
    void mnuOpenClick();
    void mnuSaveClick();
    void saveAs();
    void mnuCloseClick();
    void mnuExitClick();
    // The pointer over the strip at x pixels from its left edge: the read-out.
    void showRowAt(int x);
    // A press on the strip at x: asks the chooser for that row's colour.
    void pickRowAt(int x);
    // Opens the palette file at `path` (as an Open answer does).
    void openFile(const std::string& path);

    QLabel* lblName;
    QLabel* Image1;
    QLineEdit* txtNumColours;
    QPushButton* cmdNumColours;
    QLabel *lblRow, *lblRed, *lblGreen, *lblBlue;
    QGroupBox* Frame1;
    QLineEdit *txtRow, *txtRed, *txtGreen, *txtBlue;
    QPushButton* cmdSet;
    QLineEdit *txtFrom, *txtTo;
    QPushButton* cmdBlend;
    QLineEdit *txtClr, *txtFrom2, *txtTo2;
    QPushButton* cmdCopy;
    QPushButton *cmdClear, *cmdInverse, *cmdReverse;
    QMenuBar* menuBar;
    QAction *mnuOpen, *mnuSave, *mnuSaveAs, *mnuClose, *mnuExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Runs `next` once unsaved edits may go: at once when there are none,
    // after No, or after Yes once they are saved; never after Cancel.
    void whenEditsMayGo(std::function<void()> next);
    // "Save changes to the palette <name>?" (Yes, No or Cancel).
    MessageAnswer askToSave();
    // Save and Save As, going on with `next` once the file is written.
    void save(std::function<void()> next);
    void saveAsThen(std::function<void()> next);
    bool writeTo(const std::string& path);
    void changed();
    void showPalette();
    // A new table: the pick in progress no longer applies.
    void rebuilt();
    void bind(const std::string& path);
    void unbind();

    PaletteTable table_;
    std::string palettePath_;
    bool unsaved_ = false;
    bool closeAccepted_ = false;
    // Counts the tables the manager has held, so that a colour chosen for
    // a row of an earlier table is not put into this one.
    unsigned tableGeneration_ = 0;
    QImage strip_;
    std::vector<std::uint8_t> stripBytes_;
};

}  // namespace kuv::gui
