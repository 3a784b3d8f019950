// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package that cpack made in this build tree (the ctest fixture
// before these tests), read and unpacked as a package manager would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
using test_support::Lines;
using test_support::Quoted;
using test_support::ReadText;
using test_support::RunCommand;
namespace {

namespace fs = std::filesystem;

const fs::path kPackage = FRACTAL_DEB_PATH;
const std::string kVersion = FRACTAL_VERSION;
const std::string kDebianVersion = kVersion + "-" FRACTAL_DEBIAN_REVISION;
const std::string kAppId = FRACTAL_APP_ID;
// The video encoders fractal-render loads, in the unpacked tree.
const char* const kVideoModule = FRACTAL_VIDEO_MODULE;

std::string ControlField(const std::string& field) {
    const CommandResult run = RunCommand("dpkg-deb -f " + Quoted(kPackage) + " " + field);
    EXPECT_EQ(run.status, 0) << field;
    return run.out.ends_with('\n') ? run.out.substr(0, run.out.size() - 1) : run.out;
}

// Package names in a Depends field, alternatives included, without versions.
std::set<std::string> DependedPackages() {
    std::set<std::string> names;
    std::string depends = ControlField("Depends");
    std::replace(depends.begin(), depends.end(), '|', ',');
    std::istringstream items(depends);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::istringstream words(item);
        std::string name;
        words >> name;
        names.insert(name);
    }
    return names;
}

// Every package that holds a file named `soname` in the machine's library
// folders, without the architecture suffix.
std::set<std::string> OwnersOf(const std::string& soname) {
    std::set<std::string> owners;
    const CommandResult run = RunCommand("dpkg -S '*/x86_64-linux-gnu/" + soname + "'");
    for (const std::string& line : Lines(run.out)) {
        std::istringstream names(line.substr(0, line.find(": ")));
        std::string name;
        while (std::getline(names, name, ',')) {
            name.erase(0, name.find_first_not_of(' '));
            owners.insert(name.substr(0, name.find(':')));
        }
    }
    return owners;
}

// Where the hicolor theme keeps the icon drawn at `size` pixels.
std::string IconPath(int size) {
    const std::string side = std::to_string(size);
    return "./usr/share/icons/hicolor/" + side + "x" + side + "/apps/" + kAppId + ".png";
}

class DebianPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HasProgram("dpkg-deb")) {
            GTEST_SKIP() << "dpkg-deb is missing: install dpkg-dev";
        }
        ASSERT_TRUE(fs::exists(kPackage)) << kPackage << " was not built";
        // Each test unpacks into a folder of its own, so ctest may run them
        // side by side.
        root_ = test_support::FreshTestDirectory("fractal-package");
    }
    void TearDown() override {
        if (!root_.empty()) {
            fs::remove_all(root_);
        }
    }

    fs::path Unpack() {
        fs::path tree = root_ / "tree";
        const CommandResult run =
            RunCommand("dpkg-deb -x " + Quoted(kPackage) + " " + Quoted(tree));
        EXPECT_EQ(run.status, 0);
        return tree;
    }

    fs::path root_;
};

TEST_F(DebianPackage, ControlDataNamesThePackage) {
    struct Case {
        const char* field;
        std::string value;
        const char* why;
    };
    const Case cases[] = {
        {"Package", "fractal", "what apt installs"},
        {"Version", kDebianVersion, "the version of project() and the Debian revision"},
        {"Architecture", "amd64", "the x87 arithmetic needs x86-64"},
        {"Section", "graphics", "where package browsers list it"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControlField(c.field), c.value) << c.field << ": " << c.why;
    }
    EXPECT_NE(ControlField("Maintainer"), "");
    EXPECT_NE(ControlField("Description"), "");
}

// The layout is measured for Liberation Sans; Qt draws natively on Wayland
// only with its plugin, and runs under XWayland without it; fractal-farm
// runs its jobs through GNU parallel, or Slurm's commands on a cluster.
TEST_F(DebianPackage, DependsOnTheLayoutsFaceAndRecommendsWaylandAndParallel) {
    EXPECT_TRUE(DependedPackages().contains("fonts-liberation2")) << ControlField("Depends");
    EXPECT_EQ(ControlField("Recommends"), "qt6-wayland, parallel");
    EXPECT_EQ(ControlField("Suggests"), "slurm-client");
}

// Depends comes from dpkg-shlibdeps: on a fresh machine apt must bring in
// every library that the programs are linked with.
TEST_F(DebianPackage, DependsCoversEveryLinkedLibrary) {
    const std::set<std::string> depends = DependedPackages();
    EXPECT_TRUE(depends.contains("libqt6widgets6")) << ControlField("Depends");
    EXPECT_TRUE(depends.contains("libc6")) << ControlField("Depends");

    const fs::path tree = Unpack();
    for (const char* program : {"usr/bin/fractal", "usr/bin/fractal-render", kVideoModule}) {
        const CommandResult needed =
            RunCommand("objdump -p " + Quoted(tree / program) + " | sed -n 's/^ *NEEDED *//p'");
        ASSERT_EQ(needed.status, 0) << program;
        const std::vector<std::string> sonames = Lines(needed.out);
        ASSERT_FALSE(sonames.empty()) << program;
        for (const std::string& soname : sonames) {
            const std::set<std::string> owners = OwnersOf(soname);
            EXPECT_TRUE(std::any_of(owners.begin(), owners.end(),
                                    [&](const std::string& p) { return depends.contains(p); }))
                << program << " needs " << soname << ", which no package in Depends holds";
        }
    }
}

TEST_F(DebianPackage, HoldsProgramsLauncherIconsAndManPages) {
    std::set<std::string> files;
    std::set<std::string> executables;
    const CommandResult list = RunCommand("dpkg-deb -c " + Quoted(kPackage));
    ASSERT_EQ(list.status, 0);
    for (const std::string& line : Lines(list.out)) {
        const std::string path = line.substr(line.rfind(' ') + 1);
        EXPECT_TRUE(path.starts_with("./usr/")) << "outside /usr: " << path;
        files.insert(path);
        if (line.starts_with("-rwxr-xr-x")) {
            executables.insert(path);
        }
    }
    EXPECT_EQ(executables, (std::set<std::string>{"./usr/bin/fractal", "./usr/bin/fractal-render",
                                                  "./usr/bin/fractal-farm"}));
    std::vector<std::string> expected = {
        "./usr/share/applications/" + kAppId + ".desktop",
        "./usr/share/metainfo/" + kAppId + ".metainfo.xml",
        "./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "./usr/share/man/man1/fractal.1.gz",
        "./usr/share/man/man1/fractal-render.1.gz",
        "./usr/share/man/man1/fractal-farm.1.gz",
        "./usr/share/doc/fractal/copyright",
        "./usr/share/doc/fractal/changelog.gz",
        "./usr/share/doc/fractal/changelog.Debian.gz",
        std::string("./") + kVideoModule,
    };
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        expected.push_back(IconPath(size));
    }
    for (const std::string& path : expected) {
        EXPECT_TRUE(files.contains(path)) << path;
    }
}

// As a desktop finds them: the program on the launcher's Exec line and the
// icon named on its Icon line, each fixed size drawn at that size.
TEST_F(DebianPackage, LauncherFindsItsProgramAndIcon) {
    const fs::path tree = Unpack();
    const auto entry = ReadDesktopEntry(tree / "usr/share/applications" / (kAppId + ".desktop"));
    ASSERT_TRUE(entry.contains("Exec") && entry.contains("Icon"));
    const fs::path program = tree / "usr/bin" / entry.at("Exec");
    EXPECT_EQ(access(program.c_str(), X_OK), 0) << program;

    const fs::path theme = tree / "usr/share/icons/hicolor";
    EXPECT_TRUE(fs::exists(theme / "scalable/apps" / (entry.at("Icon") + ".svg")));
    int fixedSizes = 0;
    for (const fs::directory_entry& folder : fs::directory_iterator(theme)) {
        const fs::path png = folder.path() / "apps" / (entry.at("Icon") + ".png");
        if (!fs::exists(png)) {
            continue;
        }
        ++fixedSizes;
        const PixelSize size = PngSize(png);
        EXPECT_EQ(std::to_string(size.width) + "x" + std::to_string(size.height),
                  folder.path().filename().string());
    }
    EXPECT_EQ(fixedSizes, 6);
}

TEST_F(DebianPackage, UnpackedRenderWritesTheSamePicture) {
    const fs::path tree = Unpack();
    const fs::path packaged = root_ / "x.ppm";
    const fs::path built = root_ / "built.ppm";
    const std::string args = " --kind julia --size 8 --iterations 50 --out ";
    const CommandResult run =
        RunCommand(Quoted(tree / "usr/bin/fractal-render") + args + Quoted(packaged));
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, 10), "8x8 julia ") << run.out;
    ASSERT_EQ(RunCommand(std::string(FRACTAL_RENDER_PATH) + args + Quoted(built)).status, 0);

    const std::string picture = ReadText(packaged);
    // The request's comment lines, then the header's end and the pixels.
    EXPECT_EQ(picture.substr(0, 3), "P6\n");
    const size_t pixels = picture.find("\n8 8\n255\n");
    ASSERT_NE(pixels, std::string::npos) << picture.substr(0, 200);
    EXPECT_EQ(picture.size(), pixels + 9 + size_t{8} * 8 * 3);
    EXPECT_EQ(picture, ReadText(built)) << "the stripped program computes differently";
}

// The packaged fractal-render finds its video encoders where the package
// puts them, and makes the very file the built one makes.
TEST_F(DebianPackage, UnpackedRenderWritesTheSameVideo) {
    const fs::path tree = Unpack();
    const std::string args =
        " --size 16 --iterations 50 --zoom-to -0.75 -0.74 0.1 0.11 --frames 4 --out ";
    for (const char* name : {"film.mp4", "film.mkv"}) {
        const CommandResult run = RunCommand(Quoted(tree / "usr/bin/fractal-render") + args +
                                             Quoted(root_ / name) + " 2>&1");
        ASSERT_EQ(run.status, 0) << name << ": " << run.out;
        const fs::path built = root_ / (std::string("built-") + name);
        ASSERT_EQ(RunCommand(std::string(FRACTAL_RENDER_PATH) + args + Quoted(built)).status, 0);
        EXPECT_EQ(ReadText(root_ / name), ReadText(built)) << name;
    }
}

TEST_F(DebianPackage, UnpackedRenderReportsTheVersion) {
    const CommandResult run =
        RunCommand(Quoted(Unpack() / "usr/bin/fractal-render") + " --version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "fractal-render " + kVersion + "\n");
}

// The viewer has no option that ends it, so it counts as started when it is
// still running after a few seconds and `timeout` has to stop it (124).
TEST_F(DebianPackage, UnpackedViewerStarts) {
    const CommandResult run = RunCommand("QT_QPA_PLATFORM=offscreen timeout 3 " +
                                         Quoted(Unpack() / "usr/bin/fractal") + " 2>&1");
    EXPECT_EQ(run.status, 124) << run.out;
}

// Lines of a checker's report that are findings ("E: ...", "W: ...", and
// lintian's "I:", "P:", "X:"), rather than its summary.
std::vector<std::string> Findings(const std::string& report) {
    std::vector<std::string> findings;
    for (const std::string& line : Lines(report)) {
        const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (trimmed.size() > 2 && std::string("EWIPX").find(trimmed[0]) != std::string::npos &&
            trimmed[1] == ':' && trimmed[2] == ' ') {
            findings.push_back(trimmed);
        }
    }
    return findings;
}

// Whether this build took Debian's hardening flags; the sanitizer builds do
// not, and their package is made for these tests only.
constexpr bool kHardened = FRACTAL_HARDENED;

// Pedantic and informational tags included: none may appear, but for the
// hardening tags of a build that is not hardened. The one tag that does not
// apply is overridden in the package, with its reason.
TEST_F(DebianPackage, LintianFindsNothing) {
    if (!HasProgram("lintian")) {
        GTEST_SKIP() << "lintian is missing: install lintian";
    }
    const CommandResult run =
        RunCommand("lintian --display-info --pedantic --tag-display-limit 0 " + Quoted(kPackage) +
                   " 2>/dev/null");
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::string> findings = Findings(run.out);
    if (!kHardened) {
        std::erase_if(findings, [](const std::string& finding) {
            return finding.starts_with("I: fractal: hardening-no-");
        });
    }
    EXPECT_EQ(findings, std::vector<std::string>{}) << run.out;
}

// What lintian checks through its hardening tags, read directly: read-only
// relocations bound at start, position independence, the stack protector
// and fortified C library calls.
TEST_F(DebianPackage, ProgramsAreHardened) {
    if (!kHardened) {
        GTEST_SKIP() << "a sanitizer build, or one configured with -DFRACTAL_HARDENING=OFF";
    }
    const fs::path tree = Unpack();
    for (const char* program : {"fractal", "fractal-render"}) {
        const std::string path = Quoted(tree / "usr/bin" / program);
        const std::string dynamic = RunCommand("readelf -dW " + path).out;
        EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << program;
        EXPECT_NE(dynamic.find("PIE"), std::string::npos) << program;
        EXPECT_NE(RunCommand("readelf -lW " + path).out.find("GNU_RELRO"), std::string::npos)
            << program;
        const std::string symbols = RunCommand("nm -D " + path).out;
        EXPECT_NE(symbols.find(" __stack_chk_fail@"), std::string::npos) << program;
        EXPECT_NE(symbols.find("_chk@"), symbols.rfind(" __stack_chk_fail@"))
            << program << ": no fortified call besides the stack check";
    }
    const std::string module = Quoted(tree / kVideoModule);
    EXPECT_NE(RunCommand("readelf -dW " + module).out.find("BIND_NOW"), std::string::npos);
    EXPECT_NE(RunCommand("readelf -lW " + module).out.find("GNU_RELRO"), std::string::npos);
}

// As a software centre reads the installed tree: the entry, its launcher
// and its icon, each where the others name it.
TEST_F(DebianPackage, AppStreamEntryValidatesWithItsLauncher) {
    if (!HasProgram("appstreamcli")) {
        GTEST_SKIP() << "appstreamcli is missing: install appstream";
    }
    const CommandResult run = RunCommand(
        "appstreamcli validate-tree --pedantic --no-net --no-color " + Quoted(Unpack()) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Findings(run.out), std::vector<std::string>{}) << run.out;
}

std::string Unzipped(const fs::path& file) {
    const CommandResult run = RunCommand("gzip -dc " + Quoted(file));
    EXPECT_EQ(run.status, 0) << file;
    return run.out;
}

TEST_F(DebianPackage, ChangelogsDescribeThisVersion) {
    const fs::path doc = Unpack() / "usr/share/doc/fractal";
    const std::string upstream = Unzipped(doc / "changelog.gz");
    EXPECT_EQ(upstream, ReadText(fs::path(FRACTAL_SOURCE_DIR) / "CHANGELOG.md"));
    EXPECT_NE(upstream.find("\n## " + kVersion + " - "), std::string::npos);

    const auto field = [&doc](const std::string& name) {
        return RunCommand("gzip -dc " + Quoted(doc / "changelog.Debian.gz") +
                          " | dpkg-parsechangelog -l - -S " + name)
            .out;
    };
    EXPECT_EQ(field("Version"), kDebianVersion + "\n");
    EXPECT_EQ(field("Maintainer"), ControlField("Maintainer") + "\n");
}

// The copyright file's paragraphs: blank lines between them, fields as
// "Name: value" with continuation lines indented.
std::vector<std::map<std::string, std::string>> Paragraphs(const std::string& text) {
    std::vector<std::map<std::string, std::string>> paragraphs(1);
    std::string field;
    for (const std::string& line : Lines(text)) {
        if (line.empty()) {
            paragraphs.emplace_back();
        } else if (line[0] == ' ') {
            std::string& value = paragraphs.back()[field];
            value += '\n';
            value.append(line, 1);
        } else {
            field = line.substr(0, line.find(':'));
            paragraphs.back()[field] = line.substr(std::min(field.size() + 2, line.size()));
        }
    }
    return paragraphs;
}

// Words separated by single spaces, comment markers of C++ dropped.
std::string Words(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    std::string words;
    while (in >> word) {
        if (word != "//" && word != ".") {
            words += (words.empty() ? "" : " ") + word;
        }
    }
    return words;
}

TEST_F(DebianPackage, CopyrightIsMachineReadableAndCarriesEveryNotice) {
    const std::string text = ReadText(Unpack() / "usr/share/doc/fractal/copyright");
    EXPECT_EQ(text, ReadText(fs::path(FRACTAL_SOURCE_DIR) / "packaging/debian/copyright"));
    const auto paragraphs = Paragraphs(text);
    ASSERT_GE(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0].at("Format"),
              "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");

    // Every licence that a Files paragraph names has its text in a
    // paragraph of its own.
    std::set<std::string> named;
    std::set<std::string> written;
    for (const auto& p : paragraphs) {
        if (p.contains("Files")) {
            EXPECT_TRUE(p.contains("Copyright")) << p.at("Files");
            named.insert(p.at("License"));
        } else if (p.contains("License")) {
            written.insert(p.at("License").substr(0, p.at("License").find('\n')));
        }
    }
    for (const std::string& licence : named) {
        EXPECT_TRUE(written.contains(licence)) << licence;
    }
    EXPECT_TRUE(named.contains("GPL-3+"));
    EXPECT_NE(text.find("/usr/share/common-licenses/GPL-3"), std::string::npos);

    // The CLI11 notice exactly as the headers compiled into fractal-render
    // carry it, up to the line breaks.
    const std::string header = ReadText(FRACTAL_CLI11_HEADER);
    const size_t from = header.find("Copyright");
    const size_t to = header.find("All rights reserved.");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << FRACTAL_CLI11_HEADER;
    const std::string notice = Words(header.substr(from, to + 20 - from));
    EXPECT_NE(Words(text).find(notice), std::string::npos) << notice;
    EXPECT_TRUE(written.contains("BSD-3-Clause"));
}

}  // namespace
}  // namespace fractal::packaging_test
