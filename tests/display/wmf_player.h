/*
 * Replays the records in file order through one QPainter. State carries over between records as in
 * a metafile: the scale from the window extent, the current position, the selected pen and brush,
 * and a table of numbered objects. The extent must therefore come before the drawing, and objects
 * before their selection. Functions not handled here are passed over.
 */
#pragma once
// Plays a metafile's records onto a picture, for looking at an export: the
// window extent is stretched over the whole picture.

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <map>

#include "display/metafile_writer.h"
#include "wmf_reader.h"

namespace kuv::test {

inline QImage playWmf(const Wmf& w, int width, int height) {
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    std::vector<int> kinds;  // 0 free, 1 pen, 2 brush
    std::map<std::size_t, QPen> pens;
    std::map<std::size_t, QBrush> brushes;
    QPoint pos;
    auto colour = [](const WmfRecord& r, std::size_t word) {
        // Red is the low byte and green the high byte of the first word, blue the low byte of the
        // next: 0x2010 gives red 16, green 32.
        const std::uint16_t rg = r.u16(word), b = r.u16(word + 1);
        return QColor(rg & 0xFF, rg >> 8, b & 0xFF);
    };
    for (const WmfRecord& r : w.records) {
        switch (r.function) {
            case wmf::kSetWindowExt:
                // Parameters come in reverse order, y before x. An extent 2000 wide on a
                // 1000-pixel picture scales by 0.5.
                p.setTransform(QTransform::fromScale(static_cast<double>(width) / r.s16(1),
                                                     static_cast<double>(height) / r.s16(0)));
                break;
            case wmf::kStretchDib: {
                const int cols = r.s16(4), rows = r.s16(3);
                const int stride = 4 * ((24 * cols + 31) / 32);
                // The pixels follow eleven parameter words (22 bytes) and a 40-byte bitmap header.
                // Lines are padded to four bytes: 5 columns give 4 * (151 / 32) = 16.
                const QImage bits(r.params.data() + 22 + 40, cols, rows, stride,
                                  QImage::Format_BGR888);
                // The stored rows run bottom-up, so they are flipped before drawing.
                p.drawImage(QRect(r.s16(10), r.s16(9), r.s16(8), r.s16(7)),
                            bits.mirrored(false, true));
                break;
            }
            case wmf::kCreatePenIndirect:
            case wmf::kCreateBrushIndirect: {
                std::size_t slot = 0;
                while (slot < kinds.size() && kinds[slot] != 0) ++slot;
                // A new object takes the lowest free number: after 0, 1, 2 and the deletion of 1,
                // the next is 1. Later records refer to these numbers, so any other choice would
                // select wrong objects.
                if (slot == kinds.size()) kinds.push_back(0);
                if (r.function == wmf::kCreatePenIndirect) {
                    kinds[slot] = 1;
                    QPen pen(colour(r, 3), r.s16(1));
                    // Width 0 stays one pixel wide at any scale; other widths grow with the
                    // picture.
                    pen.setCosmetic(r.s16(1) == 0);
                    pens[slot] = pen;
                } else {
                    kinds[slot] = 2;
                    brushes[slot] = QBrush(colour(r, 1));
                }
                break;
            }
            case wmf::kSelectObject:
                if (kinds[r.u16(0)] == 1)
                    p.setPen(pens[r.u16(0)]);
                else
                    p.setBrush(brushes[r.u16(0)]);
                break;
            case wmf::kDeleteObject:
                // Frees the number only; the painter keeps its own copy of a selected pen or
                // brush.
                kinds[r.u16(0)] = 0;
                break;
            case wmf::kMoveTo:
                pos = QPoint(r.s16(1), r.s16(0));
                break;
            case wmf::kLineTo: {
                const QPoint to(r.s16(1), r.s16(0));
                p.drawLine(pos, to);
                pos = to;
                break;
            }
            case wmf::kEllipse:
            case wmf::kRectangle: {
                // Words 0 to 3 are bottom, right, top, left. A QRect built from two corners counts
                // both: 10 to 50 is 41 wide, hence the - 1 below.
                const QRect box(QPoint(r.s16(3), r.s16(2)), QPoint(r.s16(1), r.s16(0)));
                if (r.function == wmf::kEllipse)
                    p.drawEllipse(QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1));
                else
                    p.drawRect(QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1));
                break;
            }
            case wmf::kPolygon: {
                QPolygon poly;
                // Here x comes before y, after the point count in word 0.
                for (int i = 0; i < r.s16(0); ++i)
                    poly << QPoint(r.s16(1 + 2 * i), r.s16(2 + 2 * i));
                p.drawPolygon(poly, Qt::OddEvenFill);
                break;
            }
            default:
                break;
        }
    }
    return out;
}

}  // namespace kuv::test
