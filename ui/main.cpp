// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "generated/fractal_version.h"
#include "imagefile/replace_file.h"
#include "ui/form1.h"
#include "ui/platform/open_application.h"
#include "ui/viewer_command_line.h"

namespace {

// The launcher's name, which its icon files carry too.
QString ApplicationId() {
    return QString::fromUtf8(fractal::kApplicationId.data(),
                             static_cast<qsizetype>(fractal::kApplicationId.size()));
}

// Every size built into the resources, so the frame, the task bar and the
// window switcher each take the one drawn for their size.
QIcon ApplicationIcon() {
    QIcon icon;
    QDirIterator sizes(":/icons", {ApplicationId() + ".png"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext()) {
        icon.addFile(sizes.next());
    }
    return icon;
}

// The answer to --help, --version or a refused command line. Output that
// cannot be written (a full disk, a closed pipe) is a failure.
int Answer(const fractal::ui::ViewerCommandLine& command) {
    std::fputs(command.err.c_str(), stderr);
    const bool written = std::fputs(command.out.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (!written && command.exitCode == 0) {
        std::perror((std::string(fractal::ui::kViewerName) + ": standard output").c_str());
        return fractal::ui::kViewerExitFailure;
    }
    return command.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // Read before the application object exists, so that --help and
    // --version need no display.
    const fractal::ui::ViewerCommandLine command =
        fractal::ui::ReadViewerCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    fractal::ReportFileSizeLimitAsWriteFailure();
    if (!command.openWindow) {
        return Answer(command);
    }
    const auto application =
        fractal::ui::OpenApplication(argc, argv, fractal::ui::kViewerExitFailure);
    QApplication::setWindowIcon(ApplicationIcon());
    // Ties the window to its launcher, where Wayland takes the icon from.
    QGuiApplication::setDesktopFileName(ApplicationId());
    fractal::ui::TForm1 Form1;
    Form1.show();
    if (!command.picture.empty()) {
        // Once the window is on screen, as if the file had been dropped on it.
        QTimer::singleShot(0, &Form1, [&Form1, &command] {
            Form1.OpenPictureFile(QString::fromStdString(command.picture));
        });
    }
    return QApplication::exec();
}
