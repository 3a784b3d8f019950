// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/speed_button_glyph.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <numbers>

namespace fractal::ui {

namespace {

// Colours of the standard 16-colour palette.
const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);
const QColor kYellow(255, 255, 0);
const QColor kOlive(128, 128, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// Even steps land on the outer radius 11, odd ones on 6, going clockwise on screen from the top: i
// = 0 gives (12, 1), i = 1 gives (14, 6).
QPolygon EightPointedStar() {
    QPolygon star;
    for (int i = 0; i < 16; ++i) {
        const double radius = i % 2 == 0 ? 11.0 : 6.0;
        const double angle = std::numbers::pi * i / 8.0 - std::numbers::pi / 2.0;
        star << QPoint(static_cast<int>(std::lround(11.5 + radius * std::cos(angle))),
                       static_cast<int>(std::lround(11.5 + radius * std::sin(angle))));
    }
    return star;
}

// Paint order matters: the yellow disc is one pixel smaller from the same corner, so olive stays
// visible along the right and bottom.
void DrawBall(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kOlive);
    painter.drawEllipse(QRect(8, 8, 8, 8));
    painter.setBrush(kYellow);
    painter.drawEllipse(QRect(8, 8, 7, 7));
    painter.setPen(kBlack);
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree and negative is clockwise, so this runs from -60 to
    // -120 degrees, along the bottom.
    painter.drawArc(QRect(8, 8, 8, 8), -60 * 16, -60 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kWhite);
    painter.drawRect(QRect(10, 10, 2, 2));
}

// Needs a non-empty image of 32-bit pixels. Matches anywhere are cleared, including those enclosed
// by the outline.
void MakeBottomLeftColourTransparent(QImage& image) {
    const QRgb transparentColour = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparentColour) {
                line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
}

}  // namespace

QImage DefaultSettingsGlyph() {
    QImage image(24, 24, QImage::Format_ARGB32);
    if (image.isNull()) {
        return image;  // no memory even for this: the button goes without
    }
    // A new QImage's pixels are uninitialised; the star misses the bottom-left corner, which
    // therefore stays silver as the key.
    image.fill(kSilver);
    {
        QPainter painter(&image);
        // Blended edge pixels would not equal the key colour and would remain as a fringe.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(kGrey);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(EightPointedStar());
        DrawBall(painter);
    }
    MakeBottomLeftColourTransparent(image);
    return image;
}

}  // namespace fractal::ui
