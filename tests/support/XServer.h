#pragma once

// A virtual X server of the suite's own, with a window manager when one is installed, for the
// suites that drive the real binary with xdotool.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtTest>

class XServer {
public:
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer() { stop(); }

    // Whether the tools these suites need are installed.
    static bool available()
    {
        return !QStandardPaths::findExecutable("Xvfb").isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty();
    }

    // The display name once the server runs; empty when it did not start.
    QString start(const QString &screen, bool windowManager)
    {
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (!m_server.waitForStarted(5000))
            return {};
        for (int i = 0; i < 100 && !m_server.canReadLine(); ++i)
            m_server.waitForReadyRead(100);
        if (!m_server.canReadLine())
            return {};
        m_display = ":" + QString::fromLatin1(m_server.readLine()).trimmed();
        if (windowManager && !QStandardPaths::findExecutable("openbox").isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("DISPLAY", m_display);
            m_manager.setProcessEnvironment(environment);
            m_manager.start("openbox", {});
        }
        return m_display;
    }

    void stop()
    {
        for (QProcess *process : {&m_manager, &m_server})
            if (process->state() == QProcess::Running) {
                process->terminate();
                process->waitForFinished(5000);
            }
    }

private:
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
};
