// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

class QMimeData;

namespace fractal::ui {

// The one local file a drag brings, as the file manager drags it; nothing
// for text, several files or a file elsewhere than this machine.
std::optional<QString> DroppedFile(const QMimeData* data);

}  // namespace fractal::ui
