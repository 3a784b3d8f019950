// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "ui/widgets/message_dialog.h"

namespace fractal::ui {

enum class BoxKind { Error, Information };

struct BoxMessage {
    BoxKind kind;
    QString caption;
    QString text;
};

using MessageSink = std::function<void(const BoxMessage&)>;

// Shows a modal box owned by the application (no parent window), with one
// OK button. Tests replace the sink, since a modal box would block them.
void ShowMessageBox(const BoxMessage& message);
// Installs `sink` in place of the real boxes; an empty sink restores them.
void SetMessageSink(MessageSink sink);
// The real box for `message`, built but not shown (ShowMessageBox runs it).
std::unique_ptr<MessageDialog> BuildMessageBox(const BoxMessage& message);

// The title of the program file at `path`: its name without directory and
// without everything from its first ".", every letter after the first in
// lower case.
QString TitleOfProgram(const QString& path);
// TitleOfProgram of this program's own file.
QString ApplicationTitle();

// The error box for a failure's message: the application title as caption,
// and a full stop added when the message does not already end in one (or in
// a character that sorts below it).
void ReportFailure(const QString& message);

// The information box: caption "Information".
void ShowInformation(const QString& text);

}  // namespace fractal::ui
