// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the picture on screen as a JPEG file named after Edit5.
#include <QFile>
#include <QLineEdit>

#include "imagefile/jpeg_file.h"
#include "ui/form1.h"
#include "ui/messages/message_box.h"
#include "ui/raster/bitmap_rgb.h"
#include "ui/widgets/picture_box.h"

namespace fractal::ui {

void TForm1::Button1Click() {
    if (Edit5->text().isEmpty()) {
        ShowInformation(QStringLiteral("Укажите имя файла"));
        return;
    }
    // An empty picture would make an empty file, silently replacing any
    // picture saved under that name before.
    const QImage picture = Image1->Picture();
    if (!Image1->HasPicture() || picture.width() <= 0 || picture.height() <= 0) {
        ShowInformation(QStringLiteral("Нет рисунка для сохранения"));
        return;
    }
    const RgbPicture rgb = RgbPictureFromBitmap(picture);
    // The name exactly as typed, relative to the working directory unless it
    // holds a directory of its own.
    const QString name = Edit5->text() + QStringLiteral(".jpg");
    WriteJpegFile(QFile::encodeName(name).toStdString(), rgb);
}

}  // namespace fractal::ui
