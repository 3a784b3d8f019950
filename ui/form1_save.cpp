#include "ui/form1.h"

namespace fractal::ui {

void TForm1::Button1Click() {}

}  // namespace fractal::ui
