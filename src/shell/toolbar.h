#pragma once
// The toolbar: a row of picture buttons in the main window's toolbar strip.
//
// Each hover button shows one of three pictures (normal, hover, pressed) as
// the pointer moves over it and a mouse button goes down and up, and puts its
// help text into the status bar's help label while the pointer is over it.
// A grip at the left end drags the row sideways; the measure toggle at the
// right end switches distanceMode. The row's controls, their commands and
// help texts come from toolbarTable().

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QObject>
#include <QPixmap>
#include <QString>

#include "shell/menu_tables.h"

class QEvent;
class QLabel;
class QWidget;

namespace kuv::gui {

class Toolbar : public QObject {
    Q_OBJECT

  public:
    enum class Picture { Normal, Hover, Pressed };

    struct Hooks {
        // Sets the text of lblHelp.
        std::function<void(const QString&)> setHelpText;
        // Prints the active image window.
        std::function<void()> printImage;
        // The screen's width in twips; by default the strip's screen.
        std::function<int()> screenWidthTwips;
        // Commands the shell runs itself, by button name ("imgWD"), in place
        // of the button's own.
        std::map<std::string, std::function<void()>> commands;
    };

    // Builds the row inside `strip` (Picture1) and lays it out with the grip
    // at Left 5. `clientArea` is the main window's empty client area (the MDI
    // area's viewport), whose pointer moves clear the help text. Pictures are
    // read from `pictureFolder` (<picture>_normal.png, _hover.png,
    // _pressed.png; grip.png, sep.png, distance_off.png, distance_on.png).
    Toolbar(QWidget* strip, QWidget* clientArea, const std::filesystem::path& pictureFolder,
            Hooks hooks);

    // The row control with that name (imgWD for imgWD(0)), or nullptr.
    QLabel* control(const QString& name) const;
    // The picture a hover button shows.
    Picture picture(const QString& name) const;
    // Whether the measure toggle shows its on picture.
    bool distancePictureOn() const { return distanceOn_; }
    // A row control's Left in twips.
    float leftOf(const QString& name) const;

    // Places the row by the layout rule from the grip's Left (twips).
    void layOutRow(float gripLeft);
    // Repaints a button as its click does.
    void repaintButton(const QString& name);

    // A button whose dialog class is not registered (or whose action has no
    // hook) is shown disabled: greyed, it gives its help text but does not
    // hover, press or click. Call after registering dialogs late.
    void refreshAvailability();

    // Pointer events in the row's own terms: `buttons` is the mask of the
    // mouse buttons held (1 left, 2 right, 4 middle), x and y are twips from
    // the control's top-left corner.
    void buttonMouseMove(const QString& name, int buttons, float x, float y);
    void buttonMouseDown(const QString& name);
    void buttonMouseUp(const QString& name);
    void buttonClick(const QString& name);
    void distanceMouseMove();
    void distanceClick();
    void backgroundMouseMove();
    void clientAreaMouseMove();
    void gripMouseMove(int buttons, float x);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Control {
        const ToolbarRow* row = nullptr;
        QLabel* label = nullptr;
        QPixmap normal, normalCopy, hover, pressed;  // for the measure toggle: off, -, -, on
        Picture shown = Picture::Normal;
        float left = 0;  // twips
    };

    bool available(const Control& c) const;
    int find(const QString& name) const;
    int find(const QObject* label) const;
    void show(Control& c, Picture p);
    void restore(int except);
    void setHelp(const std::string& text);
    void onMove(int i, int buttons, float x, float y);
    void onDown(int i);
    void onUp(int i);
    void onClick(int i);
    int stripHeightTwips() const;
    int screenWidthTwips() const;

    QWidget* strip_;
    QWidget* clientArea_;
    Hooks hooks_;
    std::vector<Control> controls_;
    bool distanceOn_ = false;
    int pressedOn_ = -1;          // the control a mouse button went down on
    bool pressIsDouble_ = false;  // that press was the second of a double click
};

}  // namespace kuv::gui
