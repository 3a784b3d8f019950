// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDirIterator>
#include <QIcon>

#include "ui/form1.h"

namespace {

// Every size built into the resources, so the frame, the task bar and the
// window switcher each take the one drawn for their size.
QIcon ApplicationIcon() {
    QIcon icon;
    QDirIterator sizes(":/icons", {"fractal.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (sizes.hasNext()) {
        icon.addFile(sizes.next());
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    // Ties the window to fractal.desktop, where Wayland takes the icon from.
    QGuiApplication::setDesktopFileName("fractal");
    fractal::ui::TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
