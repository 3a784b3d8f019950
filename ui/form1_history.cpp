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
    EachBoundField(*entry, [](QLineEdit* field, const std::string& text) {
        field->setText(QString::fromStdString(text));
    });
    const ScopedValue revisiting(revisiting_, step);
    RenderCommand(entry->kind);
}

ViewEntry TForm1::ViewEntryOf(FractalKind kind) const {
    ViewEntry entry;
    entry.kind = kind;
    EachBoundField(entry, [](const QLineEdit* field, std::string& text) { text = TextOf(field); });
    return entry;
}

// A render that revisits an entry moves through the history; any other is a
// new view. A failed one never gets here, so the history stays where it was.
// A step's render converts the very texts the step wrote, so its entry is
// the neighbour it stepped to; comparing rather than trusting revisiting_
// alone keeps the history from moving for any other view.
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
