/*
 * Runs the batch program for tests and decodes what it reports. BatchRunner writes a settings file
 * that sends both WAV and MP3 output to one directory. It builds the command line as the command,
 * then --settings and that file, then the options and the files, and starts the process,
 * optionally under a shell that caps file size. finish collects a ProcessResult through
 * finishProcess, and BatchResult decodes its output as UTF-8 and gives each file's last reported
 * state. Callers that watch progress call start, then waitForOutput, then finish, passing what
 * waitForOutput already read on to finish.
 */
#include "support/batch_runner.h"

#include "support/files.h"

BatchResult::BatchResult(const ProcessResult &run)
    : exitedNormally(run.exitedNormally),
      timedOut(run.timedOut),
      exitCode(run.exitCode),
      out(QString::fromUtf8(run.out)),
      err(QString::fromUtf8(run.err))
{
}

QString BatchResult::lastState(const QString &fileName) const
{
    // For example, with lines "a.wav: 40%" and "a.wav: done", the result is "done".
    const QString prefix = fileName + QStringLiteral(": ");
    QString state;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        // Lines ending in % are progress and are skipped; the last other line wins, and no match
        // gives an empty string.
        if (line.startsWith(prefix) && !line.endsWith(QLatin1Char('%')))
            state = line.mid(prefix.size()).trimmed();
    }
    return state;
}

QString BatchRunner::program()
{
    return QStringLiteral(SONVERA_BINARY_DIR "/sonvera-batch");
}

bool BatchRunner::writeSettings(const QString &outDir) const
{
    // Both sections use the same output directory, with fading off; MP3 output is set to 128.
    return writeFile(settingsFile(),
              QStringLiteral("[WavOption]\nDir=%1\nFade=0\n[Mp3Option]\nDir=%1\nbitrate=128\nFade=0\n").arg(outDir).toUtf8());
}

QStringList BatchRunner::arguments(const QString &command, const QStringList &files, const QStringList &options) const
{
    // Options come before the files, so the program reads them first.
    return QStringList{command, QStringLiteral("--settings"), settingsFile()} + options + files;
}

BatchResult BatchRunner::run(const QStringList &arguments, int timeoutMs, const QString &fileSizeLimitKb) const
{
    QProcess process;
    start(process, arguments, fileSizeLimitKb);
    return finish(process, timeoutMs);
}

BatchResult BatchRunner::run(const QString &command, const QStringList &files, const QStringList &options,
                             int timeoutMs, const QString &fileSizeLimitKb) const
{
    return run(arguments(command, files, options), timeoutMs, fileSizeLimitKb);
}

void BatchRunner::start(QProcess &process, const QStringList &arguments, const QString &fileSizeLimitKb) const
{
    if (fileSizeLimitKb.isEmpty()) {
        process.start(program(), arguments);
    } else {
        // A full disk's stand-in: writes past the limit fail with EFBIG
        // instead of killing the process.
        const QString script = QStringLiteral("trap '' XFSZ; ulimit -f $((%1 * 2)); exec \"$0\" \"$@\"").arg(fileSizeLimitKb);
        // With -c, program() becomes $0 and the arguments $@, so the shell replaces itself with
        // the program by exec.
        process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, program()} + arguments);
    }
    // Closing stdin means the program reads end of input instead of waiting for it.
    process.closeWriteChannel();
}

void BatchRunner::start(QProcess &process, const QString &command, const QStringList &files,
                        const QStringList &options, const QString &fileSizeLimitKb) const
{
    start(process, arguments(command, files, options), fileSizeLimitKb);
}

QByteArray BatchRunner::waitForOutput(QProcess &process, const QByteArray &text, int timeoutMs)
{
    QByteArray seen;
    // Stops once the text has been seen or no data arrives within timeoutMs; the timeout applies
    // to each wait, not to the whole search.
    while (!seen.contains(text) && process.waitForReadyRead(timeoutMs))
        seen += process.readAllStandardOutput();
    return seen;
}

BatchResult BatchRunner::finish(QProcess &process, int timeoutMs, const QByteArray &seenOut)
{
    return BatchResult(finishProcess(process, timeoutMs, seenOut));
}
