// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/picture_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/platform/grid_image.h"
#include "ui/platform/pixel_copy.h"

namespace fractal::ui {

namespace {

// Holds an optional image, paints it unscaled at the widget's top-left corner and turns Qt mouse
// events into signals with whole-pixel coordinates. SetPicture and ClearPicture replace the image
// and schedule a repaint; Canvas hands out the stored image for drawing in place and schedules
// none. Positions are floored, so -0.5 becomes -1 and counts as outside the widget.
QPoint PixelOf(const QMouseEvent* event) {
    const QPointF p = event->position();
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::SetPicture(const QImage& picture) {
    // Pixels stay shared with the caller's image until Canvas makes them this widget's own.
    picture_ = picture;
    update();
}

void PictureBox::ClearPicture() {
    picture_.reset();
    update();
}

QImage& PictureBox::Canvas() {
    if (!picture_) {
        // Fails with "Out of system resources", before allocating, for a
        // size no bitmap can have.
        QImage blank = CreateBitmap(width(), height());
        blank.fill(Qt::white);
        picture_ = blank;
    }
    // Drawing then needs no memory and cannot lose the picture.
    OwnPixels(*picture_);
    // The reference points into picture_, so it must not be used after ClearPicture.
    return *picture_;
}

void PictureBox::paintEvent(QPaintEvent* /*event*/) {
    if (picture_ && !picture_->isNull()) {
        QPainter painter(this);
        painter.drawImage(0, 0, *picture_);
    }
}

bool PictureBox::Over(QMouseEvent* event) const {
    return rect().contains(PixelOf(event));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        holdsPointer_ = true;
    }
    const QPoint p = PixelOf(event);
    emit MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    // During a left-button drag, moves outside the widget are reported too, so coordinates may be
    // negative or past its size.
    if (holdsPointer_ || Over(event)) {
        const QPoint p = PixelOf(event);
        emit MouseMove(event->modifiers(), p.x(), p.y());
    }
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the flag is cleared, so the release that ends a drag outside the widget is still
    // reported.
    const bool held = holdsPointer_;
    if (event->button() == Qt::LeftButton) {
        holdsPointer_ = false;
    }
    if (held || Over(event)) {
        const QPoint p = PixelOf(event);
        emit MouseUp(event->button(), event->modifiers(), p.x(), p.y());
    }
}

}  // namespace fractal::ui
