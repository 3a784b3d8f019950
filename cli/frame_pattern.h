// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace fractal {

// A file name with one printf-style number field, "zoom-%05d.png": the
// name of each frame of a film, numbered from 0.
struct FramePattern {
    std::string before;  // the text before the field, "%%" read as "%"
    std::string after;   // the text after it
    int32_t digits = 0;  // at least this many digits
    bool zeros = false;  // filled out with zeros rather than blanks
};

// Reads `text`: exactly one field %d, %Nd or %0Nd (N from 1 to 99), and
// %% for a percent sign. Throws the conversion failure saying what is
// wrong with it otherwise (no field, two, or another kind of field),
// quoting the text.
FramePattern ReadFramePattern(const std::string& text);

// The name of frame `frame` (0 or more), as printf would write it.
std::string FramePath(const FramePattern& pattern, int32_t frame);

}  // namespace fractal
