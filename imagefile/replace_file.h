// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fractal {

// Writes `bytes` as the whole new content of `path`. The bytes go to a
// temporary file beside the target, are flushed to disk, and only then is the
// temporary renamed over the target, so an existing file is replaced by a
// complete new one or not at all.
//
// Throws "Cannot create file <path>" (FailureKind::FileCreate) when the file
// could not be created where the user asked: missing directory, no access, a
// directory of that name, or an existing file that is read-only. Throws
// "Cannot write file <path>" (FailureKind::FileWrite) when fewer bytes than
// given reach the disk; the target is then untouched.
void ReplaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace fractal
