// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

namespace fractal::testing {

// A private virtual X server for one test, and the programs run on it.
class XSession {
  public:
    // Starts Xvfb on a display it picks itself; null when no server could
    // be started (no Xvfb installed, or it refused).
    static std::unique_ptr<XSession> Start(int width, int height);

    XSession(pid_t server, QString display) : server_(server), display_(std::move(display)) {}
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession();

    QString Display() const { return display_; }
    // The program Launch started, or -1.
    pid_t Launched() const { return launched_; }
    // Whether that program still runs (one that has ended is reaped).
    bool LaunchedRunning();
    // The exit status of the program Launch started, once LaunchedRunning
    // has seen it end; -1 before, or when a signal ended it.
    int LaunchedExitStatus() const { return launchedStatus_; }

    // Runs a program on this display and waits for it; returns its exit status.
    int Run(const QString& program, const QStringList& args, QString* output = nullptr) const;
    // Starts a program on this display in `directory`, with `environment`
    // added; it is ended when the session ends.
    bool Launch(const QString& program, const QStringList& args, const QString& directory,
                const QStringList& environment);

    // The whole screen, read with xwd.
    QImage Screenshot() const;

  private:
    pid_t server_ = -1;
    pid_t launched_ = -1;
    int launchedStatus_ = -1;
    QString display_;
};

// Reads the ZPixmap screen dump that xwd writes (24 or 32 bits a pixel).
QImage ImageFromXwd(const QByteArray& dump);

}  // namespace fractal::testing
