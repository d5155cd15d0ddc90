#pragma once
// Another program run to its end: the tools that check outputs (ffmpeg,
// ffprobe, lame) and the test's own child programs.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct ProcessResult {
    bool timedOut = false;
    // Ended by itself, neither by a signal nor killed at the timeout.
    bool exitedNormally = false;
    int exitCode = -1;
    QByteArray out, err;
    bool succeeded() const { return exitedNormally && exitCode == 0; }
};

// Waits for a started process, kills it past the timeout, and collects what
// it printed; seenOut is what the caller already read from its output.
ProcessResult finishProcess(QProcess &process, int timeoutMs, const QByteArray &seenOut = {});

// Starts the program with no input and waits for it as finishProcess() does.
ProcessResult runProcess(const QString &program, const QStringList &arguments, int timeoutMs = 120000);
