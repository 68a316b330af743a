#pragma once
// ToolDialog: what every tool dialog shares. A fixed client area laid out in
// twips with the main window's icon and font, framed as a child window of
// the main window; the file box whose answer goes only to the box that asked;
// the elevation-unit options; the run guard that keeps a running tool's OK
// (and Enter) from starting it again; hiding once the entries are validated
// and closing after the run by "Keep dialog boxes open"; lost-focus handlers
// that run before the click that took the focus; and the class's shared
// instance, kept by the tool opener's registry.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "dialogs/child_windows.h"
#include "dialogs/dialog_registry.h"
#include "dialogs/form_controls.h"
#include "raster/elevation_unit.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kuv::gui {

// "Keep dialog boxes open", as the settings hold it now.
bool keepDialogsOpen();

// The four elevation-unit options (optMeters, optDec, optCent, optFeet) of
// a tool, Meters selected; multiplier() is the factor that turns the DEM's
// elevations into metres.
struct UnitOptions {
    QRadioButton* optMeters = nullptr;
    QRadioButton* optDec = nullptr;
    QRadioButton* optCent = nullptr;
    QRadioButton* optFeet = nullptr;
    // The fifth option "None" (optNone) of a tool whose values need not be
    // elevations; made by ToolDialog::addNoneOption, absent otherwise.
    QRadioButton* optNone = nullptr;

    enum class Unit { Meters, Decimeters, Centimeters, Feet };
    Unit unit() const;
    double multiplier() const;
    // The selected unit as the run procedures take it.
    ElevationUnit elevationUnit() const;
    // The selected unit, or none while "None" is selected.
    std::optional<ElevationUnit> elevationUnitOrNone() const;
};

// Where the four options stand in their parent, in twips: one box size and
// the (left, top) of each; captions in the order Meters, Decimeters,
// Centimeters, Feet.
struct UnitLayout {
    const char* captions[4];
    int left[4];
    int top[4];
    int width[4];
    int height;
};

// A control's place in its parent, in twips.
struct TwipsBox {
    int left;
    int top;
    int width;
    int height;
};

// A named frame holding a file-name box (and, for an input, its "..." button).
struct FileFrameLayout {
    const char* caption;
    const char* frameName;
    TwipsBox frame;
    const char* boxName;
    TwipsBox box;
    const char* buttonName = nullptr;
    TwipsBox button = {};
};

struct FileFrame {
    QGroupBox* frame = nullptr;
    QLineEdit* box = nullptr;
    QPushButton* button = nullptr;
};

// The OK button cmdOK and its cancel button, named as the dialog names it.
struct OkCancel {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

class ToolDialog : public QWidget {
    Q_OBJECT
  public:
    // True from the start of a run to its end.
    bool running() const { return running_; }
    // Closes the dialog; it is no longer the shared instance, it is
    // destroyed afterwards and its entries are gone.
    void unload();
    // True once unload() has been called (or the frame was closed).
    bool unloading() const { return unloading_; }

    // Layout helpers, also for the frames an area's dialogs share.
    // Names `w` and sets it at (left, top) with the given size, all in twips
    // of its parent; text controls grow to their text (setTwipsGeometry).
    template <class W>
    static W* place(W* w, const char* name, int left, int top, int width, int height) {
        placeWidget(w, name, left, top, width, height);
        return w;
    }
    static void placeWidget(QWidget* w, const char* name, int left, int top, int width, int height);

    // The elevation-unit options in `parent`, laid out by `layout`.
    static UnitOptions buildUnitOptions(QWidget* parent, const UnitLayout& layout);
    // Adds the fifth option "None" (optNone) to `units` in `parent` at `box`.
    static void addNoneOption(UnitOptions& units, QWidget* parent, const TwipsBox& box);

  protected:
    // A fixed client area of widthTwips × heightTwips with the main window's
    // icon and font. With `framed`, it is made a hidden fixed child window
    // of the main window at once.
    // `frame` is the one switch for a window the user may size (its client
    // area then starts at that size instead of being fixed).
    ToolDialog(const char* formName, const char* caption, int widthTwips, int heightTwips,
               bool framed = true, ChildFrame frame = ChildFrame::Fixed);

    // A frame of this dialog holding a file-name box and its "..." button,
    // laid out by `layout`; the button and a double-click in the box run
    // `open`.
    FileFrame placeFileFrame(const FileFrameLayout& layout, std::function<void()> open);
    // A frame of this dialog holding a name box only (layout.buttonName
    // unset), as for an output name.
    FileFrame placeNameFrame(const FileFrameLayout& layout);
    // "OK" (cmdOK) and "Cancel" (`cancelName`) in this dialog: OK runs `run`,
    // Cancel unloads the dialog.
    OkCancel placeOkCancel(TwipsBox ok, const char* cancelName, TwipsBox cancel,
                           std::function<void()> run);
    // A double-click in `box` runs `open` instead of selecting text.
    void openOnDoubleClick(QLineEdit* box, std::function<void()> open);

    // Asks the shared file dialog for a file of `filter` (preselecting
    // `preselect`) under `caption` ("" keeps the dialog's own, "Open File";
    // "Save File" answers with the typed name and the filter's extension).
    // Only this dialog takes the answer, and only while it is loaded:
    // `onAnswer` gets the chosen name.
    void requestFile(const std::string& filter, const std::string& preselect,
                     std::function<void(const std::string&)> onAnswer,
                     const std::string& caption = "");

    // When a number box judges its keys: as they are pressed, or as they
    // are released.
    enum class KeyPhase { Press, Release };
    // The key filter below with the digits, "-" and ".", where any other
    // character empties the box and is not typed (BadKey::WarnEmptyAndDrop).
    void filterNumberKeys(QLineEdit* box, std::function<void()> onEnter,
                          KeyPhase phase = KeyPhase::Press);
    // Asks for a KUV image; the answer goes into `box` of this dialog only,
    // after which `afterAnswer` runs (if any).
    void openImageFile(QLineEdit* box, std::function<void()> afterAnswer = {});

    // What a number box does with a key its filter does not allow.
    enum class BadKey {
        WarnAndType,       // "Invalid value", and the character is typed anyway
        WarnAndEmpty,      // "Invalid value", the box is emptied, then the character typed
        WarnEmptyAndDrop,  // "Invalid value", the box is emptied, the character not typed
    };
    // The key filter of a number box: a key is judged by the character it
    // types, so keys that type nothing (Shift, Home, End, the arrows) always
    // pass, as do Backspace, Tab, Delete and every shortcut held with
    // Control (select all, copy, paste, cut and undo do what
    // they do in any box; a pasted text is checked when the tool runs), on
    // key press and on key release alike: the release of a key pressed as a
    // shortcut passes even when Control was let go first. Enter (main or
    // keypad) runs `onEnter` and goes no further; without `onEnter` it is a
    // key not allowed. The characters of `allowedCharacters` pass; any other
    // character shows "Invalid value" (exclamation, "An Error Has Occurred")
    // and is handled by `badKey`.
    void filterNumberKeys(QLineEdit* box, const char* allowedCharacters,
                          std::function<void()> onEnter, BadKey badKey,
                          KeyPhase phase = KeyPhase::Press);
    // The digits and the full stop, the characters most number boxes allow.
    static constexpr const char* kDigitsAndPoint = "0123456789.";
    // Selects the whole text of `box` whenever it takes the focus.
    void selectTextOnFocus(QLineEdit* box);

    // Runs `handler` when the focus leaves `control` for another control of
    // this dialog, synchronously, before the control that takes the focus
    // sees its click or key (a message box, the file dialog or another
    // window taking the focus does not count). Not while a run is in
    // progress or the dialog is unloading.
    void onLeaving(QWidget* control, std::function<void()> handler);

    // Runs `body` unless a run is in progress; OK is disabled meanwhile.
    // Returns false when refused.
    bool guardedRun(QPushButton* ok, const std::function<void()>& body);

    // Hides the dialog's frame for a run unless dialogs are kept open, and
    // lets it repaint.
    void hideForRun(bool keepOpen);

    // A guarded run of a tool whose run procedure calls back once the entries
    // have been validated: `run` gets that callback, which hides the dialog
    // (unless dialogs are kept open), and returns whether the tool wrote its
    // outputs. A run that got past the checks and succeeded closes the dialog
    // afterwards, unless dialogs are kept open; one that failed after hiding
    // (a check that needs the files, such as a mask of other dimensions, or
    // a failed write: its message has been shown) gives the dialog back with
    // its entries, shown again in front. Returns whether the entries were
    // validated.
    // A tool that does not consult "Keep dialog boxes open"
    // (honoursKeepOpen false) always hides, and closes after a success.
    bool runHidingOnceValidated(QPushButton* ok,
                                const std::function<bool(const std::function<void()>&)>& run,
                                bool honoursKeepOpen = true);
    // As runHidingOnceValidated, with `afterRun` (if any) run after a
    // validated run either way. Returns whether the run wrote its outputs.
    bool runHidingUntilFailure(QPushButton* ok,
                               const std::function<bool(const std::function<void()>&)>& run,
                               const std::function<void()>& afterRun = {});

    // The class's shared instance, made by `make` when none is loaded.
    template <class D, class Make>
    static D* sharedInstance(const char* formName, Make make) {
        return sharedDialog<D>(formName, make);
    }
    // The class's shared instance if one is loaded.
    template <class D>
    static D* loadedInstance(const char* formName) {
        return qobject_cast<D*>(existingSharedDialog(formName));
    }

    // The text of a box as typed, as 8-bit text.
    static std::string textOf(const QLineEdit* box);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Makes the dialog a sizeable child window that maximises itself
    // whenever it is activated (for windows the Parts want maximised); call
    // on a dialog built with framed = false, in place of its framing.
    void frameMaximisedWhenActive();

    // Watches the dialog's frame, so that closing it unloads the dialog;
    // called by the constructor for a framed dialog, and by a dialog that
    // frames itself later.
    void watchFrame();

  private:
    bool running_ = false;
    bool unloading_ = false;
    bool maximiseWhenActive_ = false;
    QPointer<QWidget> watchedFrame_;
    std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> leaving_;
    std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> doubleClick_;
    struct NumberKeys {
        QPointer<QLineEdit> box;
        std::string allowed;
        std::function<void()> onEnter;
        BadKey badKey;
        KeyPhase phase;
        // Keys whose press was a shortcut, until their release (release
        // phase only).
        std::set<int> shortcutKeys;
    };
    std::vector<NumberKeys> numberKeys_;
    // The one flow of the two runs above; `validated` tells whether the
    // entries passed their checks.
    bool runValidated(QPushButton* ok, const std::function<bool(const std::function<void()>&)>& run,
                      const std::function<void()>& afterRun, bool honoursKeepOpen, bool& validated);
    // The number-box filter's part of eventFilter: whether it took the key
    // (the box does not see it).
    bool filterNumberKey(QObject* watched, QEvent* event);
    std::vector<QPointer<QLineEdit>> selectOnFocus_;
};

}  // namespace kuv::gui
