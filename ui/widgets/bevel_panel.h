// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QString>

namespace fractal::ui {

// A container with a raised 1-pixel bevel, filled with the face colour, its
// caption (if any) centred both ways beneath its children. Takes no focus.
class BevelPanel : public QFrame {
    Q_OBJECT

  public:
    explicit BevelPanel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString caption_;
};

}  // namespace fractal::ui
