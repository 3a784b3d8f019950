// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace fractal::ui {

namespace {

// Every message passes through ShowMessageBox, which gives it to the sink if one is set and
// otherwise runs a modal box on the stack. ReportFailure and ShowInformation only choose the kind,
// caption and text.
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

}  // namespace

void SetMessageSink(MessageSink sink) {
    Sink() = std::move(sink);
}

void ShowMessageBox(const BoxMessage& message) {
    // Returns before any widget is made, so with a sink set nothing waits for a click.
    if (Sink()) {
        Sink()(message);
        return;
    }
    const QMessageBox::Icon icon =
        message.kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, message.caption, message.text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // Esc and closing the box count as OK, as Enter does through the default button.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

QString ApplicationTitle() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const qsizetype dot = name.indexOf(u'.');
    // indexOf gives -1 for a name without a dot, which then stays whole; a name starting with a
    // dot is cut to nothing.
    if (dot >= 0) {
        name.truncate(dot);
    }
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1) + name.mid(1).toLower();
}

void ReportFailure(const QString& message) {
    QString text = message;
    // The isEmpty test comes first because back() needs at least one character.
    if (!text.isEmpty() && text.back().unicode() > u'.') {
        text += u'.';
    }
    ShowMessageBox({BoxKind::Error, ApplicationTitle(), text});
}

void ShowInformation(const QString& text) {
    ShowMessageBox({BoxKind::Information, QStringLiteral("Information"), text});
}

}  // namespace fractal::ui
