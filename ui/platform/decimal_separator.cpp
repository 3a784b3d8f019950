// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/decimal_separator.h"

#include <QLocale>

namespace fractal::ui {

// The separator is passed on as a string, not a char, since in UTF-8 it may span several bytes.
std::string LocaleDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? std::string(".") : point.toStdString();
}

}  // namespace fractal::ui
