// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher and the man pages as they are installed, checked without
// building a package.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/packaging/installed_files.h"
#include "tests/support/files.h"
#include "tests/support/shell.h"

namespace fractal::packaging_test {

using test_support::CommandResult;
using test_support::HasProgram;
using test_support::Quoted;
using test_support::ReadText;
using test_support::RunCommand;
namespace {

namespace fs = std::filesystem;

const fs::path kDesktopEntry = FRACTAL_DESKTOP_ENTRY;
const fs::path kMetaInfo = FRACTAL_METAINFO;
const fs::path kManDir = FRACTAL_MAN_DIR;

TEST(DesktopEntry, PassesTheValidator) {
    if (!HasProgram("desktop-file-validate")) {
        GTEST_SKIP() << "desktop-file-validate is missing: install desktop-file-utils";
    }
    // The validator prints hints and warnings even when it succeeds; a clean
    // entry gives none.
    const CommandResult run =
        RunCommand("desktop-file-validate " + Quoted(kDesktopEntry) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
}

TEST(DesktopEntry, StartsTheViewerInEitherLanguage) {
    struct Case {
        const char* key;
        const char* value;
        const char* why;
    };
    const Case cases[] = {
        {"Type", "Application", "a launcher, not a link"},
        {"Name", "Fractal", "menu text in English"},
        {"Name[ru]", "Фрактал", "menu text in Russian, the window's caption"},
        {"Exec", "fractal", "the installed viewer, found on PATH"},
        {"Icon", FRACTAL_APP_ID, "the icon theme holds it under the launcher's name"},
        {"Terminal", "false", "a window program"},
        {"StartupWMClass", "fractal", "docks match the window to the launcher"},
    };
    const auto keys = ReadDesktopEntry(kDesktopEntry);
    for (const Case& c : cases) {
        ASSERT_TRUE(keys.contains(c.key)) << c.key << ": " << c.why;
        EXPECT_EQ(keys.at(c.key), c.value) << c.why;
    }
    for (const char* key : {"Comment", "Comment[ru]", "GenericName", "GenericName[ru]"}) {
        ASSERT_TRUE(keys.contains(key)) << key;
        EXPECT_NE(keys.at(key), "") << key;
    }
    EXPECT_EQ(keys.at("Categories").substr(0, 9), "Graphics;") << "the main menu category";
}

TEST(MetaInfo, PassesTheValidator) {
    if (!HasProgram("appstreamcli")) {
        GTEST_SKIP() << "appstreamcli is missing: install appstream";
    }
    // The screenshot's address is not fetched: the build needs no network.
    const CommandResult run =
        RunCommand("appstreamcli validate --pedantic --no-net --no-color " + Quoted(kMetaInfo));
    EXPECT_EQ(run.status, 0) << run.out;
    // Pedantic hints and informations count too; a clean file has none.
    const std::regex finding("(^|\n) *[EWIP]: ");
    EXPECT_FALSE(std::regex_search(run.out, finding)) << run.out;
}

// The first match of `pattern`'s group in the AppStream entry.
std::string MetaInfoItem(const std::string& pattern) {
    static const std::string text = ReadText(kMetaInfo);
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "";
}

TEST(MetaInfo, AgreesWithTheLauncherAndTheBuild) {
    const auto entry = ReadDesktopEntry(kDesktopEntry);
    const std::string id = FRACTAL_APP_ID;
    EXPECT_EQ(MetaInfoItem("<id>([^<]*)</id>"), id);
    EXPECT_EQ(kMetaInfo.filename(), id + ".metainfo.xml");
    EXPECT_EQ(MetaInfoItem("<launchable type=\"desktop-id\">([^<]*)<"),
              kDesktopEntry.filename().string());
    EXPECT_EQ(kDesktopEntry.filename(), id + ".desktop");
    EXPECT_EQ(MetaInfoItem("<name>([^<]*)</name>"), entry.at("Name"));
    EXPECT_EQ(MetaInfoItem("<name xml:lang=\"ru\">([^<]*)</name>"), entry.at("Name[ru]"));
    EXPECT_NE(MetaInfoItem("<summary xml:lang=\"ru\">([^<]*)</summary>"), "");
    EXPECT_EQ(MetaInfoItem("<binary>(fractal)</binary>"), entry.at("Exec"));
    EXPECT_EQ(MetaInfoItem("<binary>(fractal-render)</binary>"), "fractal-render");

    // The release is this version, dated as its changelog entry.
    const std::string changelog = ReadText(fs::path(FRACTAL_SOURCE_DIR) / "CHANGELOG.md");
    std::smatch heading;
    ASSERT_TRUE(std::regex_search(changelog, heading,
                                  std::regex("\n## " FRACTAL_VERSION " - ([0-9-]+)\n")));
    EXPECT_EQ(MetaInfoItem("<release version=\"" FRACTAL_VERSION "\" date=\"([^\"]*)\""),
              heading[1].str());
}

TEST(ManPages, FormatWithoutWarnings) {
    if (!HasProgram("groff")) {
        GTEST_SKIP() << "groff is missing: install groff-base";
    }
    for (const char* page : {"fractal.1", "fractal-render.1", "fractal-farm.1"}) {
        const CommandResult run =
            RunCommand("groff -man -ww -z -K utf8 -Tutf8 " + Quoted(kManDir / page) + " 2>&1");
        EXPECT_EQ(run.status, 0) << page;
        EXPECT_EQ(run.out, "") << page;
    }
}

// mandoc's lint is stricter than groff: a missing date, a line too long
// once the Cyrillic letters are escaped, a doubled macro.
TEST(ManPages, PassMandocLint) {
    if (!HasProgram("mandoc")) {
        GTEST_SKIP() << "mandoc is missing: install mandoc";
    }
    for (const char* page : {"fractal.1", "fractal-render.1", "fractal-farm.1"}) {
        const CommandResult run = RunCommand("mandoc -T lint " + Quoted(kManDir / page) + " 2>&1");
        EXPECT_EQ(run.status, 0) << page << ": " << run.out;
        EXPECT_EQ(run.out, "") << page;
    }
}

// The tagged paragraphs (.TP) of a man page: the line after each tag.
std::vector<std::string> ParagraphTags(const std::string& page) {
    std::vector<std::string> tags;
    std::istringstream lines(page);
    std::string line;
    bool tagNext = false;
    while (std::getline(lines, line)) {
        if (tagNext) {
            tags.push_back(line);
        }
        tagNext = line == ".TP";
    }
    return tags;
}

// Whether the tagged paragraphs of `page` explain the option `name`; a
// hyphen within the name may be written as the minus sign "\\-".
bool HasParagraphFor(const std::vector<std::string>& tags, const std::string& name) {
    std::string pattern;
    for (const char c : name) {
        pattern += c == '-' ? std::string("\\\\?-") : std::string(1, c);
    }
    const std::regex tag("(^|[ \"])\\\\-\\\\-" + pattern + "($|[ \"])");
    return std::any_of(tags.begin(), tags.end(),
                       [&](const std::string& t) { return std::regex_search(t, tag); });
}

// Whatever --help lists, the manual explains in a paragraph of its own.
TEST(ManPages, DescribeEveryOptionOfTheHelp) {
    const CommandResult help = RunCommand(std::string(FRACTAL_RENDER_PATH) + " --help");
    ASSERT_EQ(help.status, 0);
    std::set<std::string> options;
    const std::regex option("--([a-z][a-z0-9-]*)");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
         it != std::sregex_iterator(); ++it) {
        options.insert((*it)[1]);
    }
    ASSERT_GE(options.size(), 11u) << help.out;

    const std::vector<std::string> tags = ParagraphTags(ReadText(kManDir / "fractal-render.1"));
    for (const std::string& name : options) {
        EXPECT_TRUE(HasParagraphFor(tags, name)) << "--" << name;
    }
}

// The farm's help lists its own options one a line, after two blanks (the
// options of fractal-render it names in passing are that manual's).
TEST(ManPages, DescribeEveryOptionOfTheFarmsHelp) {
    const CommandResult help = RunCommand(std::string(FRACTAL_FARM_PATH) + " --help");
    ASSERT_EQ(help.status, 0);
    std::set<std::string> options;
    const std::regex option("\n  (-h, )?--([a-z][a-z0-9-]*)");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
         it != std::sregex_iterator(); ++it) {
        options.insert((*it)[2]);
    }
    ASSERT_GE(options.size(), 9u) << help.out;

    const std::vector<std::string> tags = ParagraphTags(ReadText(kManDir / "fractal-farm.1"));
    for (const std::string& name : options) {
        EXPECT_TRUE(HasParagraphFor(tags, name)) << "--" << name;
    }
}

}  // namespace
}  // namespace fractal::packaging_test
