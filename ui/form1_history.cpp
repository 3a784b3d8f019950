// SPDX-License-Identifier: GPL-3.0-or-later
// Back and forward through the views rendered so far. Every completed render
// is recorded; a step writes the recorded bound texts into the fields and
// runs that kind's render command as its button would, with whatever cap,
// constant, colours and size the window holds now.
#include <QLineEdit>

#include "ui/form1.h"
#include "ui/messages/handler_guard.h"
#include "ui/scoped_value.h"

namespace fractal::ui {

// While a render runs, its wait drops these keys and buttons before they get
// here, so a step never starts inside a render.
void TForm1::ConnectHistory() {
    new BackForwardInput(this, [this](Navigation step) {
        if (step == Navigation::Back) {
            RunHandler("GoBack", [this] { GoBack(); });
        } else {
            RunHandler("GoForward", [this] { GoForward(); });
        }
    });
}

void TForm1::GoBack() {
    Revisit(history_.Previous(), Navigation::Back);
}

void TForm1::GoForward() {
    Revisit(history_.Next(), Navigation::Forward);
}

// At either end there is nothing to do.
void TForm1::Revisit(const std::optional<ViewEntry>& entry, Navigation step) {
    if (!entry) {
        return;
    }
    Edit1->setText(QString::fromStdString(entry->Xmin));
    Edit2->setText(QString::fromStdString(entry->Xmax));
    Edit3->setText(QString::fromStdString(entry->Ymax));
    Edit4->setText(QString::fromStdString(entry->Ymin));
    const ScopedValue revisiting(revisiting_, step);
    RenderCommand(entry->kind);
}

ViewEntry TForm1::ViewEntryOf(FractalKind kind) const {
    return {kind, TextOf(Edit1), TextOf(Edit2), TextOf(Edit3), TextOf(Edit4)};
}

// A render that revisits an entry moves through the history; any other is a
// new view. A failed one never gets here, so the history stays where it was.
void TForm1::RecordRender(const ViewEntry& entry) {
    if (revisiting_ == Navigation::Back && history_.Previous() == entry) {
        history_.StepBack();
    } else if (revisiting_ == Navigation::Forward && history_.Next() == entry) {
        history_.StepForward();
    } else {
        history_.Add(entry);
    }
}

}  // namespace fractal::ui
