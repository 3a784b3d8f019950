// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/help_text.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "engine/bound_text.h"

namespace fractal {

namespace {

// Builds the text of --help from the option table, using the CLI11 parser only for its layout:
// nothing is parsed here. HelpText registers each row as a flag or option under its group's
// heading, SynopsisFormatter changes how the parser prints names and headings, and Footer adds the
// default views and exit statuses. Since names, placeholders, defaults and help all come from the
// table, a change to a row shows up in the help by itself.
std::string HeadingOf(OptionGroup group) {
    switch (group) {
        case OptionGroup::Picture:
            return "Picture";
        case OptionGroup::Request:
            return "Request";
        case OptionGroup::Output:
            return "Output";
        case OptionGroup::BandsAndFilms:
            return "Bands and films";
        case OptionGroup::Other:
            return "Other";
    }
    return {};
}

// The parser's layout of groups and columns, with names as a manual writes
// them: "-k, --kind KIND", long names lined up under long names.
class SynopsisFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
        // The description is printed here, under the usage line, which is why make_description
        // returns nothing: otherwise it would appear twice.
        return "Usage: " + name + " [OPTION]...\n" + app->get_description() + "\n\n";
    }
    // The parser puts a blank line between headings already.
    std::string make_group(std::string group, bool positional,
                           std::vector<const CLI::Option*> options) const override {
        std::string text = group + ":\n";
        for (const CLI::Option* option : options) {
            text += make_option(option, positional);
        }
        return text;
    }
    std::string make_description(const CLI::App* /*app*/) const override { return {}; }
    std::string make_option_name(const CLI::Option* option, bool /*positional*/) const override {
        const std::vector<std::string>& letters = option->get_snames();
        // The four blanks are as wide as a short name with its comma and space, such as "-k, ", so
        // that long names start in the same column either way. An option must have a long name,
        // because front() is taken without a check.
        const std::string start = letters.empty() ? "    " : "-" + letters.front() + ", ";
        return start + "--" + option->get_lnames().front();
    }
};

// "XMIN XMAX YMIN YMAX", "N (default 300)".
std::string SynopsisOf(const OptionRow& row) {
    std::string text(row.placeholder);
    if (row.shownDefault != nullptr) {
        // The leading blank only separates the default from a placeholder, so it is left out when
        // there is none.
        text += (text.empty() ? "(default " : " (default ") + row.shownDefault() + ")";
    }
    return text;
}

std::string Footer() {
    std::string text = "Default views, XMIN XMAX YMIN YMAX:";
    for (const KindEntry& entry : kKinds) {
        // Asks for each kind's view afresh, so the list follows kKinds and DefaultView without a
        // second copy of the numbers.
        const ViewBounds view = DefaultView(entry.kind);
        text += "\n  " + std::string(entry.name);
        for (const Extended bound : {view.Xmin, view.Xmax, view.Ymin, view.Ymax}) {
            text += " " + FormatBound(bound, ".");
        }
    }
    return text +
           "\n\nExit status: 0 done, 1 the render or the file failed,"
           "\n2 the command line cannot be carried out. The details are in fractal-render(1).";
}

}  // namespace

std::string HelpText() {
    CLI::App app{"Renders an escape-time fractal picture, or cuts it into bands and joins them.",
                 std::string(kProgramName)};
    // Called without a name, this removes the parser's built-in help flag, so that only the
    // table's own rows are listed and a --help row cannot clash with it.
    app.set_help_flag();
    auto formatter = std::make_shared<SynopsisFormatter>();
    formatter->column_width(32);
    app.formatter(formatter);
    // The parser lists the headings in the order their first options come.
    std::vector<const OptionRow*> rows;
    for (const OptionRow& row : OptionTable()) {
        rows.push_back(&row);
    }
    // The sort must be stable: it orders the rows by the group's place in the enumeration and
    // keeps the table's order within each group.
    std::ranges::stable_sort(rows, {}, &OptionRow::group);
    for (const OptionRow* row : rows) {
        std::string names;
        // Builds the form the parser splits at the comma, such as "-k,--kind"; the long name
        // already carries its dashes in the table.
        if (row->shortName != '\0') {
            names.append("-").append(1, row->shortName).append(",");
        }
        names += row->name;
        // A row that takes no values becomes a flag, the others options, though the number of
        // values matters only to the wording of the help.
        CLI::Option* option = row->values == 0 ? app.add_flag(names) : app.add_option(names);
        option->description(std::string(row->help));
        option->option_text(SynopsisOf(*row))->group(HeadingOf(row->group));
    }
    app.footer(Footer());
    return app.help();
}

}  // namespace fractal
