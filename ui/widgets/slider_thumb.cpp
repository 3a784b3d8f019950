// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/slider_thumb.h"

#include <QApplication>
#include <QProxyStyle>
#include <QSlider>
#include <QStyleFactory>

namespace fractal::ui {

namespace {

// The application's style with one length changed. Styles take the thumb's
// length from this metric whenever they lay out or draw a slider.
class ThumbLengthStyle : public QProxyStyle {
  public:
    explicit ThumbLengthStyle(int length)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), length_(length) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_SliderLength) {
            return length_;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

  private:
    int length_;
};

}  // namespace

void SetThumbLength(QSlider* slider, int length) {
    auto* style = new ThumbLengthStyle(length);
    slider->setStyle(style);
    // A widget does not own its style: this one lives and dies with it.
    style->setParent(slider);
}

}  // namespace fractal::ui
