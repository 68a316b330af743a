#include "dialogs/form_style.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include "dialogs/app_context.h"

namespace kuv::gui {

QFont formFont() {
    // The layouts were made for a narrow 8-point face; the common sans-serif
    // faces here are wider, so the text is set a little smaller to keep
    // every caption within the place the layout gives it.
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(10);
    return f;
}

void setTwipsGeometry(QWidget* w, int left, int top, int width, int height) {
    const QSize hint = w->sizeHint();
    int pw = width > 0 ? twips(width) : hint.width();
    int ph = height > 0 ? twips(height) : hint.height();
    // Labels, check boxes and option buttons grow to their text.
    auto* label = qobject_cast<QLabel*>(w);
    bool textual = (label && !label->wordWrap() && label->pixmap().isNull()) ||
                   qobject_cast<QCheckBox*>(w) != nullptr ||
                   qobject_cast<QRadioButton*>(w) != nullptr;
    if (textual) {
        pw = std::max(pw, hint.width());
        ph = std::max(ph, std::min(hint.height(), ph + 4));
    }
    w->setGeometry(twips(left), twips(top), pw, ph);
}

void growToContent(QWidget* w) {
    const int wanted = w->sizeHint().width();
    if (w->width() >= wanted) return;
    int x = w->x();
    if (QWidget* parent = w->parentWidget()) {
        const int right = parent->width() - 2;
        if (x + wanted > right) x = std::max(0, right - wanted);
    }
    w->setGeometry(x, w->y(), wanted, w->height());
}

QColor colourFromValue(std::int32_t value) {
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(v & 255u), static_cast<int>((v & 65280u) / 256u),
                  static_cast<int>((v & 16711680u) / 65536u));
}

std::int32_t valueFromColour(const QColor& c) {
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

}  // namespace kuv::gui
