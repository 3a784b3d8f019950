// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/viewer_command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "generated/fractal_version.h"

namespace fractal::ui {

namespace {

// Turns the viewer's arguments into a decision: text to print with an exit code, or a window to
// open with an optional picture. ReadViewerCommandLine walks the arguments once from the left, and
// the first one that settles the matter ends the walk; openWindow is set only when the walk
// reaches the end. Toolkit options are checked against the name tables but not kept in the result.
constexpr std::string_view kHelp =
    "Usage: fractal [-h | --help | --version] [PICTURE.png | PICTURE.ppm]\n"
    "Opens the window of the escape-time fractal viewer; with a picture made by\n"
    "fractal-render, renders the view it records.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The Qt toolkit's standard options, such as -platform NAME, -display DISPLAY\n"
    "and -style STYLE, are passed on to it. fractal-render renders without a\n"
    "window; see fractal(1) and fractal-render(1).\n";

// The standard options that Qt documents for every application (and for
// X11), each written with one dash or two; all but the plain switches take
// the next argument as their value.
constexpr std::array kToolkitSwitches = {"reverse", "widgetcount", "sync", "nograb", "dograb"};
// A name listed here makes the reader skip the argument after it, so a plain switch added here
// would swallow a picture name.
constexpr std::array kToolkitValued = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qwindowgeometry",
                                       "qwindowicon",
                                       "qwindowtitle",
                                       "session",
                                       "display",
                                       "geometry",
                                       "title",
                                       "icon",
                                       "name",
                                       "visual",
                                       "style",
                                       "stylesheet"};
// These also come as -NAME=VALUE.
constexpr std::array kToolkitJoined = {"style=", "stylesheet=", "qmljsdebugger="};

// Both "-style" and "--style" give "style". The argument must not be empty, since remove_prefix
// may not go past the end.
std::string_view WithoutDashes(std::string_view arg) {
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    return arg;
}

template <typename Names>
bool Among(const Names& names, std::string_view name) {
    // The string_view on one side makes this compare characters, not the table's pointers.
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A toolkit option written with its value, "style=Fusion".
bool HasItsValueJoined(std::string_view name) {
    return std::any_of(kToolkitJoined.begin(), kToolkitJoined.end(),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// A file that can record a view; an option is never one.
bool IsPictureName(std::string_view arg) {
    return !arg.starts_with('-') && (arg.ends_with(".png") || arg.ends_with(".ppm"));
}

// Leaves openWindow false, so a refused command line opens no window.
ViewerCommandLine Refuse(const std::string& message) {
    ViewerCommandLine result;
    result.exitCode = kViewerExitUsage;
    const std::string name(kViewerName);
    result.err = name + ": " + message + "\nTry '" + name + " --help' for more information.\n";
    return result;
}

}  // namespace

ViewerCommandLine ReadViewerCommandLine(const std::vector<std::string>& args) {
    ViewerCommandLine result;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Order decides: "--help --bogus" shows the help, while "--bogus --help" is refused at its
        // first argument.
        if (arg == "--help" || arg == "-h") {
            result.out = kHelp;
            return result;
        }
        if (arg == "--version") {
            result.out = std::string(kViewerName) + " " + std::string(kProjectVersion) + "\n";
            return result;
        }
        // A second picture name fails this test and, having no dash, is refused just below.
        if (IsPictureName(arg) && result.picture.empty()) {
            result.picture = arg;
            continue;
        }
        // Past this point the argument has a dash and a name after it.
        if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
            return Refuse("unexpected argument '" + arg + "'");
        }
        const std::string_view name = WithoutDashes(arg);
        if (Among(kToolkitValued, name)) {
            // The value is skipped whatever it looks like: in "-style --help" the second argument
            // is the style's value and shows no help.
            if (++i == args.size()) {
                return Refuse("option '" + arg + "' needs a value");
            }
        } else if (!Among(kToolkitSwitches, name) && !HasItsValueJoined(name)) {
            return Refuse("unrecognized option '" + arg + "'");
        }
    }
    // An empty argument list also ends here, with no picture.
    result.openWindow = true;
    return result;
}

}  // namespace fractal::ui
