#pragma once
// What the conditioning tools' dialogs share: a fixed-size child window laid
// out in twips, the "Keep dialog boxes open" switch, the file dialog for an
// image box, and a run guard that keeps a running tool's OK (and Enter) from
// starting it again.

#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace kuv::gui {

// "Keep dialog boxes open" as the shell's settings hold it. The shell installs
// the query at start-up; without one the dialogs behave as with the setting
// off (hidden while they run, closed after a run).
void setKeepDialogsOpenQuery(std::function<bool()> query);
bool keepDialogsOpen();

class ConditioningDialog : public QWidget {
    Q_OBJECT
  public:
    // True from the start of a run to its end.
    bool running() const { return running_; }
    // Closes the dialog; it is destroyed afterwards and its entries are gone.
    void unload();

  protected:
    // A fixed client area of widthTwips × heightTwips, framed as a child of
    // the main window (hidden until it is shown), with the main window's icon.
    ConditioningDialog(const char* formName, const char* caption, int widthTwips, int heightTwips);

    // Sets `w` at (left, top) with the given size, all in twips of its parent.
    template <class W>
    static W* place(W* w, const char* name, int left, int top, int width, int height) {
        placeWidget(w, name, left, top, width, height);
        return w;
    }
    static void placeWidget(QWidget* w, const char* name, int left, int top, int width, int height);

    // Asks the shared file dialog for a KUV image; the answer goes into `box`
    // of this dialog only, after which `afterAnswer` runs (if any).
    void openImageFile(QLineEdit* box, std::function<void()> afterAnswer = {});

    // Runs `body` unless a run is in progress; OK is disabled meanwhile.
    // Returns false when refused.
    bool guardedRun(QPushButton* ok, const std::function<void()>& body);

    // Hides the dialog for a run unless dialogs are kept open (the tools call
    // it once the entries have been validated).
    void hideForRun(bool keepOpen);

    // A guarded run of a tool whose run procedure calls back once the entries
    // have been validated: `run` gets that callback, which hides the dialog
    // (unless dialogs are kept open). A run that got past the checks closes
    // the dialog afterwards, also when the tool failed (its message has been
    // shown), unless dialogs are kept open.
    void runHidingOnceValidated(QPushButton* ok,
                                const std::function<void(const std::function<void()>&)>& run);

    // The text of a box as typed, as 8-bit text.
    static std::string textOf(const QLineEdit* box);

  private:
    bool running_ = false;
    bool unloading_ = false;
};

}  // namespace kuv::gui
