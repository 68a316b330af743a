#pragma once
// Small helpers for the controls of the tool dialogs: option buttons that can
// be left with none selected, and a number box set into the blanks of its
// label ("CIT:        m^2").

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>

namespace kuv::gui {

// Clears an option button without selecting another of its group.
inline void deselect(QRadioButton* option) {
    if (!option->isChecked()) return;
    const bool exclusive = option->autoExclusive();
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(exclusive);
}

// Puts `box` over the run of blanks that follows `lead` in the text of
// `label` (the label was placed first), with the label's height plus a
// little, so the unit the label ends in stays readable beside it.
inline void fitIntoLabel(QLineEdit* box, const QLabel* label, const QString& lead) {
    const QFontMetrics fm(label->font());
    const QString text = label->text();
    int end = static_cast<int>(lead.size());
    while (end < text.size() && text[end] == QLatin1Char(' ')) ++end;
    const int x = fm.horizontalAdvance(lead);
    const int w = fm.horizontalAdvance(text.left(end)) - x - fm.horizontalAdvance(QLatin1Char(' '));
    const int h = label->height() + 4;
    box->setGeometry(label->x() + x, label->y() - 2, w, h);
}

// A number box named `name` holding `text`, created in `parent` and fitted
// into the blanks of `label` after `lead` (see fitIntoLabel).
inline QLineEdit* boxInLabel(const QString& text, QWidget* parent, const char* name,
                             const QLabel* label, const QString& lead) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    fitIntoLabel(box, label, lead);
    return box;
}

// A filled strip of `colour` ("#808080"), as the etched separators between
// the option columns of the import/export dialogs are drawn; placed by the
// caller.
inline QFrame* separatorLine(QWidget* parent, const char* colour) {
    auto* line = new QFrame(parent);
    line->setAutoFillBackground(true);
    line->setStyleSheet(QString("background-color: %1;").arg(QLatin1String(colour)));
    return line;
}

}  // namespace kuv::gui
