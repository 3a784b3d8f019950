// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/platform/dropped_file.h"

#include <QMimeData>
#include <QUrl>

namespace fractal::ui {

// Rejects null data, data without URLs and any count but one before front() is read, so the list
// is never empty there.
std::optional<QString> DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    return urls.front().toLocalFile();
}

}  // namespace fractal::ui
