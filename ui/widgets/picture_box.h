// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

#include "ui/platform/wheel_notches.h"

namespace fractal::ui {

// Shows its picture unscaled at its top-left corner and paints nothing while
// it holds none, so the parent shows through. Reports mouse presses, moves
// and releases in its own pixels. A press with the left button holds the
// pointer: moves and the release arrive wherever the pointer goes. With the
// right or middle button only moves and releases over the picture arrive,
// and they do whichever widget of the window the button was pressed on.
// Wheel turns over the picture are reported in whole notches.
class PictureBox : public QWidget {
    Q_OBJECT

  public:
    explicit PictureBox(QWidget* parent = nullptr);

    bool HasPicture() const { return picture_.has_value(); }
    // The picture shown; a null image while there is none.
    QImage Picture() const { return picture_.value_or(QImage()); }
    void SetPicture(const QImage& picture);
    void ClearPicture();

    // The drawing surface of the picture. With no picture yet, it first
    // becomes a blank white bitmap of the box's current size; a picture
    // whose pixels are shared gets its own copy (see OwnPixels). Throws the
    // resources failure, the picture unchanged, when either cannot be had.
    // Call update() after drawing.
    QImage& Canvas();

    // Drawn over the picture (or the empty box) while a render runs; its
    // transparent pixels let what is beneath show through. Draw into it
    // through Overlay() (null while there is none), then call update().
    void SetOverlay(QImage overlay);
    QImage* Overlay() { return overlay_ ? &*overlay_ : nullptr; }
    void ClearOverlay();

  signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // `notches` away from the user (negative: towards), the pointer at x, y.
    void MouseWheel(int notches, int x, int y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Over(QPoint pixel) const;
    bool Over(QMouseEvent* event) const;
    void EndHoldWithoutLeftButton(const QMouseEvent* event);

    std::optional<QImage> picture_;
    std::optional<QImage> overlay_;
    bool holdsPointer_ = false;
    WheelNotches wheel_;
};

}  // namespace fractal::ui
