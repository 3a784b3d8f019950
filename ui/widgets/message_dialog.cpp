// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/message_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace fractal::ui {

namespace {

// Where the box goes: the screen of the window the user works in.
QScreen* ScreenForBox() {
    if (const QWidget* active = QApplication::activeWindow()) {
        return active->screen();
    }
    return QGuiApplication::primaryScreen();
}

QSize FrameOf(const QWidget* window) {
    return window->frameGeometry().size() - window->geometry().size();
}

// What the window manager adds around the box: its own frame once it has
// one, until then that of the window the user works in (nothing on a bare
// X server).
QSize FrameExtra(const QWidget* box) {
    const QSize own = FrameOf(box);
    if (own != QSize(0, 0)) {
        return own;
    }
    const QWidget* active = QApplication::activeWindow();
    return active != nullptr && active != box ? FrameOf(active) : QSize(0, 0);
}

}  // namespace

MessageDialog::MessageDialog(Icon icon, const QString& caption, const QString& text,
                             QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setModal(true);

    auto* iconLabel = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    const QStyle::StandardPixmap pixmap =
        icon == Icon::Critical ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
    iconLabel->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(iconSize));
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    text_ = new QLabel;
    text_->setObjectName(QStringLiteral("MessageText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setText(text);
    text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text_->setTextInteractionFlags(Qt::TextInteractionFlags(
        style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags, nullptr, this)));

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(text_);
    scroll_->setFocusPolicy(Qt::NoFocus);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(
        style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this) != 0);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    ok_->setFocus();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(iconLabel, 0, 0, Qt::AlignTop);
    grid->addWidget(scroll_, 0, 1);
    grid->addWidget(buttons, 1, 0, 1, 2);

    if (const QScreen* screen = ScreenForBox()) {
        FitTo(screen->availableGeometry(), FrameExtra(this));
    }
}

// The text column is as wide as the text, up to half the screen (at most
// 500 pixels), and as tall as the wrapped text, up to what leaves the whole
// box within three quarters of the screen's height; beyond that it scrolls.
// Each scroll bar is on or off as decided here: left to themselves they
// would narrow the column, which makes the text taller, which keeps them on.
void MessageDialog::FitTo(const QRect& area, const QSize& frame) {
    const QFontMetrics metrics(text_->font());
    const int widthLimit = std::min(area.width() / 2, 500);
    const int textWidth = std::clamp(metrics.size(0, text_->text()).width(), 1, widthLimit);
    // A word longer than the column scrolls sideways rather than widen the box.
    const int laidOut = std::max(textWidth, text_->minimumSizeHint().width());
    const int textHeight = std::max(text_->heightForWidth(laidOut), metrics.height());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    const bool sideways = laidOut > textWidth;
    QSize view(textWidth, textHeight + (sideways ? bar : 0));
    scroll_->setHorizontalScrollBarPolicy(sideways ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFixedSize(view);
    const int rest = layout()->sizeHint().height() - view.height();
    const int heightLimit = area.height() * 3 / 4 - frame.height();
    if (rest + view.height() > heightLimit) {
        view.setHeight(std::max(heightLimit - rest, metrics.height()));
        view.rwidth() += bar;
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll_->setFixedSize(view);
    }
    layout()->activate();
    adjustSize();
}

void MessageDialog::CentreIn(const QRect& area, const QSize& frame) {
    const QSize outer = size() + frame;
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

// The style and fonts are settled by now, so the size is final: place the
// box by it, before the window system first shows it.
void MessageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = ScreenForBox()) {
        const QSize frame = FrameExtra(this);
        FitTo(screen->availableGeometry(), frame);
        CentreIn(screen->availableGeometry(), frame);
    }
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace fractal::ui
