// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/window/x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtEndian>
#include <chrono>
#include <optional>
#include <thread>

namespace fractal::testing {

namespace {

// Reads the display number Xvfb writes to `fd` once it accepts clients.
std::optional<QString> ReadDisplay(int fd) {
    // Digits are gathered one byte at a time until the newline, so "99\n" gives ":99". A read that
    // returns -1 matches no branch and is tried again until the deadline.
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = read(fd, &c, 1);
        if (n == 1 && c == '\n') {
            return QStringLiteral(":") + QString::fromLatin1(number);
        }
        if (n == 1) {
            number += c;
        } else if (n == 0) {
            // End of file means that every write end of the pipe is closed, so no number can come
            // any more.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Asks the process to stop, then waits so that no zombie is left. The guard matters because kill()
// gives 0 and -1 a wider meaning: the caller's process group, and every process it may signal.
void EndProcess(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace

std::unique_ptr<XSession> XSession::Start(int width, int height) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        return nullptr;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return nullptr;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The child inherits the write end across exec under the same number, so Xvfb can be told of
    // it as text.
    const std::string fd = std::to_string(pipeFds[1]);
    const std::string path = xvfb.toStdString();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(path.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
              "-nolisten", "tcp", static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stdio buffers copied from the parent. It also closes
        // the child's write end, which ReadDisplay sees as end of file, so a failed exec makes
        // Start return null.
        _exit(127);
    }
    // The parent must drop its own write end before reading; otherwise the pipe would stay open
    // after Xvfb died and end of file would never arrive.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return nullptr;
    }
    const std::optional<QString> display = ReadDisplay(pipeFds[0]);
    close(pipeFds[0]);
    if (!display) {
        EndProcess(pid);
        return nullptr;
    }
    return std::make_unique<XSession>(pid, *display);
}

XSession::~XSession() {
    // The launched program goes first, while its display still exists.
    EndProcess(launched_);
    EndProcess(server_);
}

int XSession::Run(const QString& program, const QStringList& args, QString* output) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(env);
    process.start(program, args);
    // This is also false when the program could not be started, so -1 covers that, a timeout and,
    // below, a crash. On this path `output` keeps its old value.
    if (!process.waitForFinished(60000)) {
        process.kill();
        return -1;
    }
    if (output != nullptr) {
        *output = QString::fromUtf8(process.readAllStandardOutput());
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool XSession::Launch(const QString& program, const QStringList& args, const QString& directory,
                      const QStringList& environment) {
    const std::string path = program.toStdString();
    const std::string dir = directory.toStdString();
    std::vector<std::string> argv{path};
    for (const QString& a : args) {
        argv.push_back(a.toStdString());
    }
    // DISPLAY comes first, so an entry of the same name in `environment` replaces it.
    std::vector<std::string> envs{"DISPLAY=" + display_.toStdString()};
    for (const QString& e : environment) {
        envs.push_back(e.toStdString());
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        for (const std::string& e : envs) {
            // putenv keeps the pointer instead of copying, so `envs` must stay alive and unchanged
            // until execv. Only the child's environment changes.
            putenv(const_cast<char*>(e.c_str()));
        }
        std::vector<char*> raw;
        raw.reserve(argv.size() + 1);
        for (std::string& a : argv) {
            raw.push_back(a.data());
        }
        raw.push_back(nullptr);
        // execv does not search PATH, and a relative `program` is resolved after the chdir, so
        // against `directory`.
        execv(path.c_str(), raw.data());
        _exit(127);
    }
    launched_ = pid;
    launchedStatus_ = -1;
    // True only says that the fork worked. A failed chdir or exec shows up later as exit status
    // 126 or 127.
    return pid > 0;
}

bool XSession::LaunchedRunning() {
    if (launched_ <= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(launched_, &status, WNOHANG) == launched_) {
        // Once reaped, the pid may be reused by the system, so it is forgotten here and the
        // destructor will not signal a stranger.
        launched_ = -1;
        launchedStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

QImage XSession::Screenshot() const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!process.waitForFinished(30000)) {
        process.kill();
        return {};
    }
    return ImageFromXwd(process.readAllStandardOutput());
}

QImage ImageFromXwd(const QByteArray& dump) {
    constexpr int kHeaderWords = 25;
    if (dump.size() < qsizetype{kHeaderWords} * 4) {
        return {};
    }
    quint32 header[kHeaderWords];
    for (int i = 0; i < kHeaderWords; ++i) {
        // The header is read as big-endian words whatever the machine's byte order; header[7]
        // describes the pixel data only.
        header[i] = qFromBigEndian<quint32>(dump.constData() + qsizetype{4} * i);
    }
    const quint32 headerSize = header[0];
    const int width = static_cast<int>(header[4]);
    const int height = static_cast<int>(header[5]);
    const bool bigEndian = header[7] != 0;
    const quint32 bytesPerPixel = header[11] / 8;
    const quint32 bytesPerLine = header[12];
    const quint32 colours = header[19];
    // Pixels follow the header and a colour table of 12 bytes an entry: a 104-byte header with 256
    // colours puts them at 3176.
    const qsizetype offset = headerSize + colours * 12;
    if (header[2] != 2 || (bytesPerPixel != 3 && bytesPerPixel != 4) ||
        bytesPerLine < static_cast<quint32>(width) * bytesPerPixel ||
        dump.size() < offset + static_cast<qsizetype>(bytesPerLine) * height) {
        return {};
    }
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by bytesPerLine, which may exceed width * bytesPerPixel when rows are
        // padded.
        const auto* line = reinterpret_cast<const uchar*>(dump.constData()) + offset +
                           static_cast<qsizetype>(bytesPerLine) * y;
        for (int x = 0; x < width; ++x) {
            const uchar* p = line + static_cast<qsizetype>(bytesPerPixel) * x;
            quint32 pixel = 0;
            for (quint32 i = 0; i < bytesPerPixel; ++i) {
                // Bytes are taken most significant first: little-endian 33 22 11 00 builds
                // 0x00112233.
                const quint32 byte = bigEndian ? p[i] : p[bytesPerPixel - 1 - i];
                pixel = (pixel << 8) | byte;
            }
            // The mask drops a fourth byte, and the top byte is set to opaque as Format_RGB32
            // expects.
            image.setPixel(x, y, 0xFF000000u | (pixel & 0xFFFFFFu));
        }
    }
    return image;
}

}  // namespace fractal::testing
