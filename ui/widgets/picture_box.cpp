// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/picture_box.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "ui/raster/grid_image.h"
#include "ui/raster/pixel_copy.h"

namespace fractal::ui {

namespace {

QPoint PixelAt(QPointF p) {
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

QPoint PixelOf(const QMouseEvent* event) {
    return PixelAt(event->position());
}

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Sees the moves and releases that Qt sends to another widget of the
    // window because a button was pressed on it.
    QCoreApplication::instance()->installEventFilter(this);
}

void PictureBox::SetPicture(const QImage& picture) {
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
    return *picture_;
}

void PictureBox::SetOverlay(QImage overlay) {
    overlay_ = std::move(overlay);
    update();
}

void PictureBox::ClearOverlay() {
    if (overlay_) {
        overlay_.reset();
        update();
    }
}

void PictureBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (picture_ && !picture_->isNull()) {
        painter.drawImage(0, 0, *picture_);
    }
    if (overlay_ && !overlay_->isNull()) {
        painter.drawImage(0, 0, *overlay_);
    }
}

// Over the part of the picture that shows: its last column and row lie
// outside its frame.
bool PictureBox::Over(QPoint pixel) const {
    return visibleRegion().contains(pixel);
}

bool PictureBox::Over(QMouseEvent* event) const {
    return Over(PixelOf(event));
}

// Qt hands every move and the release after a press to the widget pressed,
// whatever the button. Only the left button holds the pointer, though:
// while just the right or middle button is held, moves and its release
// belong to whatever lies under the pointer, so those over the picture are
// taken from the widget pressed and reported here.
bool PictureBox::eventFilter(QObject* watched, QEvent* event) {
    const bool move = event->type() == QEvent::MouseMove;
    if ((!move && event->type() != QEvent::MouseButtonRelease) || watched == this) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window()) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::MouseButtons others = Qt::RightButton | Qt::MiddleButton;
    const bool leftHeld = (mouse->buttons() & Qt::LeftButton) != 0;
    const bool otherButton =
        move ? (mouse->buttons() & others) != 0 : (mouse->button() & others) != 0;
    if (leftHeld || !otherButton) {
        return false;
    }
    const QPoint p = PixelAt(mapFromGlobal(mouse->globalPosition()));
    if (!Over(p)) {
        return false;
    }
    if (move) {
        emit MouseMove(mouse->modifiers(), p.x(), p.y());
    } else {
        emit MouseUp(mouse->button(), mouse->modifiers(), p.x(), p.y());
    }
    return true;
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        holdsPointer_ = true;
    }
    const QPoint p = PixelOf(event);
    emit MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

// The hold lasts only while the left button does. Its release can be lost
// on the way (a long render drops all input), and a hold left behind would
// take a later right-button selection's moves from beyond the picture.
void PictureBox::EndHoldWithoutLeftButton(const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && (event->buttons() & Qt::LeftButton) == 0) {
        holdsPointer_ = false;
    }
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    EndHoldWithoutLeftButton(event);
    if (holdsPointer_ || Over(event)) {
        const QPoint p = PixelOf(event);
        emit MouseMove(event->modifiers(), p.x(), p.y());
    }
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    EndHoldWithoutLeftButton(event);
    const bool held = holdsPointer_;
    if (event->button() == Qt::LeftButton) {
        holdsPointer_ = false;
    }
    if (held || Over(event)) {
        const QPoint p = PixelOf(event);
        emit MouseUp(event->button(), event->modifiers(), p.x(), p.y());
    }
}

// A turn outside the part that shows is left to the controls beneath.
void PictureBox::wheelEvent(QWheelEvent* event) {
    const QPoint p = PixelAt(event->position());
    if (!Over(p)) {
        event->ignore();
        return;
    }
    event->accept();
    const int notches = wheel_.Add(event->angleDelta().y());
    if (notches != 0) {
        emit MouseWheel(notches, p.x(), p.y());
    }
}

}  // namespace fractal::ui
