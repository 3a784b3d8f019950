// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/messages/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace fractal::ui {

namespace {

// Failures and information both go through ShowMessageBox, which hands the message to the
// installed sink or, without one, builds a dialog and blocks until it is closed. The sink is a
// function-local static shared by the setter and the display.
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

}  // namespace

void SetMessageSink(MessageSink sink) {
    Sink() = std::move(sink);
}

void ShowMessageBox(const BoxMessage& message) {
    if (Sink()) {
        Sink()(message);
        return;
    }
    // The temporary pointer owns the dialog until this statement ends, so it outlives exec and is
    // destroyed straight after.
    BuildMessageBox(message)->exec();
}

std::unique_ptr<MessageDialog> BuildMessageBox(const BoxMessage& message) {
    const MessageDialog::Icon icon = message.kind == BoxKind::Error
                                         ? MessageDialog::Icon::Critical
                                         : MessageDialog::Icon::Information;
    return std::make_unique<MessageDialog>(icon, message.caption, message.text);
}

QString TitleOfProgram(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        name.truncate(dot);
    }
    if (name.isEmpty()) {
        return name;
    }
    // The first letter keeps its case: "/opt/MyTool.x86.bin" is cut to "MyTool" and becomes
    // "Mytool".
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    return TitleOfProgram(QCoreApplication::applicationFilePath());
}

void ReportFailure(const QString& message) {
    QString text = message;
    // Compares character codes: "Disk full" gains a stop, while "Disk full!" stays, as "!" is 33
    // and "." is 46.
    if (!text.isEmpty() && text.back().unicode() > u'.') {
        text += u'.';
    }
    ShowMessageBox({BoxKind::Error, ApplicationTitle(), text});
}

void ShowInformation(const QString& text) {
    ShowMessageBox({BoxKind::Information, QStringLiteral("Information"), text});
}

}  // namespace fractal::ui
