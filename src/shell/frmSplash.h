#pragma once
// The splash window shown while the program starts: the picture
// "splash screen.gif" from the program folder, stretched over the whole
// borderless window, with the version label over it.

#include <filesystem>

#include <QWidget>

class QLabel;

namespace kuv::gui {

// The version text of the splash and the about box (leading blank included).
inline constexpr const char* kVersionText = " Version 1.6.7";

// The splash and about picture of the program folder; a null pixmap when
// it is missing or cannot be read.
QPixmap loadSplashPicture(const std::filesystem::path& programFolder);

class frmSplash : public QWidget {
    Q_OBJECT

  public:
    explicit frmSplash(const std::filesystem::path& programFolder, QWidget* parent = nullptr);

    QLabel* Image1() const { return image1_; }
    QLabel* Label1() const { return label1_; }

    static constexpr int kWidth = 9750;
    static constexpr int kHeight = 4200;

  private:
    QLabel* image1_;
    QLabel* label1_;
};

// The version label as the splash and the about box draw it: bold Arial
// 9.75 pt in the title-bar text colour, on a transparent background.
void styleVersionLabel(QLabel* label);

}  // namespace kuv::gui
