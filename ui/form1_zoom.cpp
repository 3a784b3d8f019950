// SPDX-License-Identifier: GPL-3.0-or-later
// The rubber band: a press starts a selection and writes the new lower
// bounds, moves grow the band down and to the right, the release writes the
// new upper bounds and shows the selected area stretched over the picture.
#include <QLineEdit>

#include "ui/form1.h"
#include "ui/raster/focus_outline.h"
#include "ui/raster/stretch_copy.h"
#include "ui/widgets/picture_box.h"

namespace fractal::ui {

// A picture that cannot be drawn on ends the selection: the failing press
// or move leaves no band behind, so later moves raise nothing.
void TForm1::DrawSelectionOutline() {
    try {
        DrawFocusOutline(Image1->Canvas(), SelectionRect);
    } catch (...) {
        Selecting = false;
        throw;
    }
    Image1->update();
}

void TForm1::Image1MouseDown(Qt::MouseButton /*button*/, Qt::KeyboardModifiers /*shift*/, int X,
                             int Y) {
    Selecting = true;
    SelectionRect = {X, Y, X, Y};
    DrawSelectionOutline();
    ParseBoundsIntoView();
    const ViewMapping mapping = DeriveSpans(View);
    View = mapping.window();
    const Extended x = ColumnToX(mapping, X, Image1->width());
    const Extended y = RowToY(mapping, Y, Image1->height());
    Edit1->setText(BoundText(x));
    Edit4->setText(BoundText(y));
}

void TForm1::Image1MouseMove(Qt::KeyboardModifiers /*shift*/, int X, int Y) {
    if (Selecting && X > SelectionRect.Left && Y > SelectionRect.Top) {
        DrawSelectionOutline();
        SelectionRect.Right = X;
        SelectionRect.Bottom = Y;
        DrawSelectionOutline();
    }
}

void TForm1::Image1MouseUp(Qt::MouseButton /*button*/, Qt::KeyboardModifiers /*shift*/, int X,
                           int Y) {
    if (!Selecting) {
        return;
    }
    SelectionRect.Right = X;
    SelectionRect.Bottom = Y;
    DrawSelectionOutline();
    Selecting = false;
    QImage& canvas = Image1->Canvas();
    const TRect whole{0, 0, canvas.width(), canvas.height()};
    StretchCopy(canvas, SelectionRect, whole);
    Image1->update();
    // Xmin and Ymin keep what the press parsed: the corner is mapped through
    // the same view as the press point.
    View.Ymax = ParseField(Edit3);
    View.Xmax = ParseField(Edit2);
    const ViewMapping mapping = DeriveSpans(View);
    View = mapping.window();
    Edit2->setText(BoundText(ColumnToX(mapping, X, Image1->width())));
    Edit3->setText(BoundText(RowToY(mapping, Y, Image1->height())));
}

}  // namespace fractal::ui
