// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/open_application.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fractal::ui {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// Only used while the application object is being created, on the one
// thread that exists then.
std::vector<HeldMessage>* heldMessages = nullptr;
int exitWithoutDisplay = 1;

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // The only fatal error while the application object is created is a
        // platform that cannot start; its next step would be abort().
        std::fputs(kNoDisplayMessage, stderr);
        std::fflush(stderr);
        std::_Exit(exitWithoutDisplay);
    }
    heldMessages->push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv, int noDisplayStatus) {
    std::vector<HeldMessage> held;
    heldMessages = &held;
    exitWithoutDisplay = noDisplayStatus;
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    heldMessages = nullptr;
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(),
                                         m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    return application;
}

}  // namespace fractal::ui
