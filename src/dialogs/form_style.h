#pragma once
// Helpers for laying out the program's forms, whose positions and sizes
// are given in twips (15 to the pixel), and for the colour values the
// forms keep (red + 256 green + 65536 blue).

#include <cstdint>

#include <QColor>
#include <QFont>

class QWidget;

namespace kuv::gui {

// The forms' font: a small sans-serif face whose captions fit the layouts.
QFont formFont();

// Places `w` at (left, top) with the given size, all in twips. A width or
// height of 0 takes the widget's own size hint; a text control is never
// made smaller than its text needs, so nothing is clipped.
void setTwipsGeometry(QWidget* w, int left, int top, int width = 0, int height = 0);

// Widens `w` to its size hint where its given width is too small for its
// content, moving it left as far as needed to stay inside its parent.
void growToContent(QWidget* w);

// Colour values as the forms and the settings file keep them.
QColor colourFromValue(std::int32_t value);
std::int32_t valueFromColour(const QColor& colour);

}  // namespace kuv::gui
