// The rubber band: a press starts a selection and writes the new lower
// bounds, moves grow the band, the release writes the new upper bounds and
// shows the selected area stretched over the picture.
#include <QLineEdit>

#include "ui/form1.h"
#include "ui/platform/picture_box.h"

namespace fractal::ui {

void TForm1::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void TForm1::Image1MouseMove(Qt::KeyboardModifiers, int, int) {}

void TForm1::Image1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void TForm1::DrawSelectionOutline() {}

}  // namespace fractal::ui
