// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"

namespace fractal {

// The texts of the options a command line gave, by the option's name; an
// option not given has no entry, and an option given with an empty text is
// given like any other.
using GivenOptions = std::map<std::string, std::vector<std::string>, std::less<>>;

// The job the conversions fill in, option by option. It starts from the
// window's start values; --from replaces its request with the one the
// picture records, which the options after it then override.
struct JobDraft {
    RenderJob job;
    // The request came from a picture: a kind given then keeps its view.
    bool recorded = false;
};

// Turns an option's texts into its part of the draft. It throws the
// conversion failure without the option's name, which the caller adds.
using ConvertOption = void (*)(const std::vector<std::string>& texts, JobDraft& draft);

// An option whose `values` is kOneOrMore takes every text up to the next
// option.
constexpr int kOneOrMore = -1;

// The headings the help lists the options under, in this order.
enum class OptionGroup { Picture, Request, Output, BandsAndFilms, Other };

// One option of fractal-render: everything the command line, the help and
// the conversions need to know of it. A new option is a row of the table in
// option_table.cpp and its conversion.
struct OptionRow {
    std::string_view name{};         // "--view"
    char shortName = '\0';           // 'o' for -o, or none
    std::string_view placeholder{};  // the help's words for the texts: "XMIN XMAX YMIN YMAX"
    int values = 1;                  // the texts that follow: 0 a flag, or kOneOrMore
    // What each text is, for "--view needs four numbers": "number", "name".
    std::string_view noun = "number";
    OptionGroup group = OptionGroup::Picture;
    std::string_view help{};  // one short line, lower case
    // The default the help shows, or nullptr when the help line says it.
    std::string (*shownDefault)() = nullptr;
    // It describes the picture, which the bands of a --join carry already.
    bool request = false;
    // nullptr for --help and --version, which answer instead of rendering.
    ConvertOption convert = nullptr;
};

// Two options that cannot be given together, and why.
struct OptionConflict {
    std::string_view option;
    std::string_view other;
    std::string_view why;
};

// Every option, in the order the conversions run: the first bad text in
// that order is the one reported.
std::span<const OptionRow> OptionTable();

std::span<const OptionConflict> OptionConflicts();

// The draft before any option: the window's start values, every hardware
// thread, no file.
JobDraft StartDraft();

// Runs the conversion of every given option in the table's order, naming
// the option in the message of a failure: "--iterations: 'abc' is not a
// valid integer value". The escape limit follows the kind at the end.
RenderJob ConvertOptions(const GivenOptions& given);

}  // namespace fractal
