#pragma once
// sonvera-batch run as a user runs it, in a private folder with its own
// settings file.
#include "support/process.h"
#include "support/temp_config.h"

#include <QProcess>
#include <QString>
#include <QStringList>

struct BatchResult {
    BatchResult() = default;
    explicit BatchResult(const ProcessResult &run);

    bool exitedNormally = false;
    bool timedOut = false;
    int exitCode = -1;
    QString out, err;
    // The last state word printed for a row ("finish", "failed", "stopped", ...).
    QString lastState(const QString &fileName) const;
};

class BatchRunner {
public:
    static QString program();

    // A settings file sending both jobs' outputs to outDir, without fades.
    bool writeSettings(const QString &outDir) const;
    // command --settings <settingsFile()> options... files...
    QStringList arguments(const QString &command, const QStringList &files, const QStringList &options = {}) const;

    BatchResult run(const QStringList &arguments, int timeoutMs = 120000, const QString &fileSizeLimitKb = {}) const;
    BatchResult run(const QString &command, const QStringList &files, const QStringList &options = {},
                    int timeoutMs = 120000, const QString &fileSizeLimitKb = {}) const;
    // The same in two steps, for a test that acts while the batch runs.
    void start(QProcess &process, const QStringList &arguments, const QString &fileSizeLimitKb = {}) const;
    void start(QProcess &process, const QString &command, const QStringList &files, const QStringList &options,
               const QString &fileSizeLimitKb = {}) const;
    // Reads the started batch's output until it printed text (or a read
    // waited timeoutMs); returns what it read.
    static QByteArray waitForOutput(QProcess &process, const QByteArray &text, int timeoutMs);
    static BatchResult finish(QProcess &process, int timeoutMs, const QByteArray &seenOut = {});

    QString dir() const { return config_.dir(); }
    QString settingsFile() const { return dir() + QStringLiteral("/batch.ini"); }

private:
    TempConfig config_;
};
