// SPDX-License-Identifier: GPL-3.0-or-later
// Views shared with fractal-render: Ctrl+Shift+C copies the command that
// renders the picture on show, Ctrl+Shift+V renders the command on the
// clipboard, and a picture file named on the command line or dropped on the
// window renders the request it records.
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QShortcut>

#include "ui/form1.h"
#include "ui/messages/handler_guard.h"
#include "ui/platform/dropped_file.h"
#include "ui/widgets/picture_box.h"

namespace fractal::ui {

// While a render runs, its wait drops the keys and the drop before they
// get here.
void TForm1::ConnectSharing() {
    auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    connect(copy, &QShortcut::activated, this,
            [this] { RunHandler("CopyRenderCommand", [this] { CopyRenderCommand(); }); });
    auto* paste = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), this);
    connect(paste, &QShortcut::activated, this,
            [this] { RunHandler("PasteRenderCommand", [this] { PasteRenderCommand(); }); });
    setAcceptDrops(true);
}

// Before any render there is no picture to describe.
void TForm1::CopyRenderCommand() {
    if (shown_) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(RenderCommandText(*shown_)));
    }
}

// The command is read whole before anything changes.
void TForm1::PasteRenderCommand() {
    ShowSharedView(ViewOfRenderCommand(QGuiApplication::clipboard()->text().toStdString()));
}

void TForm1::OpenPictureFile(const QString& path) {
    RunHandler("OpenPictureFile",
               [this, &path] { ShowSharedView(ViewRecordedIn(path.toStdString())); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    if (const std::optional<QString> path = DroppedFile(event->mimeData())) {
        event->acceptProposedAction();
        OpenPictureFile(*path);
    }
}

// The values go into the controls as typed ones would, the bounds and the
// constant through their 15-digit texts, and the kind renders them. The
// size changes only when it differs, so the picture on show stays until
// the new one replaces it.
void TForm1::ShowSharedView(const SharedView& view) {
    WriteBoundFields(view.bounds);
    if (view.constant) {
        Edit7->setText(BoundText(view.constant->Re));
        Edit6->setText(BoundText(view.constant->Im));
    }
    ComboBox1->setEditText(IntegerText(view.MaxIterations));
    WriteFactorField(Edit8, view.factors.RedFactor);
    WriteFactorField(Edit9, view.factors.GreenFactor);
    WriteFactorField(Edit10, view.factors.BlueFactor);
    if (Image1->width() != view.size || Image1->height() != view.size) {
        ComboBox2->setEditText(IntegerText(view.size));
        ComboBox2Change();
    }
    RenderCommand(view.kind);
}

// A factor beyond the slider's range comes back as the slider's end once
// the slider has moved there; written again it stays, as when typed again.
void TForm1::WriteFactorField(QLineEdit* field, int32_t factor) {
    const QString text = IntegerText(factor);
    field->setText(text);
    field->setText(text);
}

}  // namespace fractal::ui
