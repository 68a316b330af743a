/*
 * Builds the borderless start-up window, with the picture scaled to its full size and the version
 * label above it, and centres it on the primary screen. The picture loader and the label style are
 * free functions because the about box uses them too.
 */
#include "shell/frmSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

#include "dialogs/app_context.h"
#include "dialogs/form_style.h"

namespace kuv::gui {

QPixmap loadSplashPicture(const std::filesystem::path& programFolder) {
    const std::filesystem::path file = programFolder / "splash screen.gif";
    QPixmap picture;
    // The result of load() is not checked: on failure the pixmap stays null and the label that
    // receives it is simply empty.
    picture.load(QString::fromStdString(file.string()));
    return picture;
}

void styleVersionLabel(QLabel* label) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(9.75);
    f.setBold(true);
    label->setFont(f);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    QPalette pal = label->palette();
    // The text takes the palette's highlighted-text colour, so it follows the desktop theme.
    pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
    label->setPalette(pal);
}

frmSplash::frmSplash(const std::filesystem::path& programFolder, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(twips(kWidth), twips(kHeight));
    // Without its picture the splash still shows, on a dark ground.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(40, 48, 40));
    setPalette(pal);

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(0, 0, twips(kWidth), twips(kHeight));
    image1_->setScaledContents(true);
    image1_->setPixmap(loadSplashPicture(programFolder));

    label1_ = new QLabel(QString::fromLatin1(kVersionText), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    styleVersionLabel(label1_);
    setTwipsGeometry(label1_, 7920, 2760, 1455, 255);

    // Without a primary screen the window is left at its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

}  // namespace kuv::gui
