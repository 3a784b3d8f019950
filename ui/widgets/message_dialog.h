// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;

namespace fractal::ui {

// The modal box of a message: an icon, the message and one OK button that
// is both the default button (Enter) and the way out (Esc). The message is
// plain text, shown exactly as it reads: a text that looks like markup
// loads nothing and formats nothing. A message too long for the screen
// scrolls inside the box, which keeps within the screen with OK in view.
// Shown, the box stands centred on the screen by its final size.
class MessageDialog : public QDialog {
    Q_OBJECT

  public:
    enum class Icon { Critical, Information };

    MessageDialog(Icon icon, const QString& caption, const QString& text,
                  QWidget* parent = nullptr);

    QLabel* Text() const { return text_; }
    QPushButton* OkButton() const { return ok_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FitTo(const QRect& area, const QSize& frame);
    void CentreIn(const QRect& area, const QSize& frame);

    QLabel* text_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace fractal::ui
