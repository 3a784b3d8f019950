// SPDX-License-Identifier: GPL-3.0-or-later
// The rubber band: a press starts a selection and writes the new lower
// bounds, moves grow the band down and to the right, the release writes the
// new upper bounds and shows the selected area stretched over the picture.
// A wheel turn zooms about the point under the pointer and renders.
#include <QLineEdit>
#include <cstdlib>

#include "engine/view_zoom.h"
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

// A render ends a selection under way. Its outline comes off the picture
// first, so that a render that fails or is cancelled leaves none behind; a
// picture cleared since took the outline with it. The moves and the release
// still to come then find no selection.
void TForm1::EndSelection() {
    if (!Selecting) {
        return;
    }
    Selecting = false;
    if (Image1->HasPicture()) {
        DrawSelectionOutline();
    }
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

// Each notch halves or doubles the view the fields hold about the point
// under the pointer, mapped as a press maps it; the fields then take the
// new bounds and the kind last rendered renders them at once. Before any
// render there is no picture to zoom into; during a drag the press has
// written the band's corner into the fields, which then map the pointer to
// a point other than the one it is over, so the turn is dropped.
void TForm1::WheelZoom(int notches, int X, int Y) {
    if (!shown_ || Selecting) {
        return;
    }
    ParseBoundsIntoView();
    const ViewMapping mapping = DeriveSpans(View);
    View = mapping.window();
    const PlanePoint point{ColumnToX(mapping, X, Image1->width()),
                           RowToY(mapping, Y, Image1->height())};
    const ZoomStep step = notches > 0 ? ZoomStep::In : ZoomStep::Out;
    ViewBounds bounds = BoundsOf(View);
    for (int i = 0; i < std::abs(notches); ++i) {
        bounds = ZoomedAbout(bounds, point, step);
    }
    WriteBoundFields(bounds);
    RenderCommand(shown_->kind);
}

}  // namespace fractal::ui
