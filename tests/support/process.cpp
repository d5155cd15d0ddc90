/*
 * Runs child programs to their end with QProcess and packs their exit state and captured output
 * into a ProcessResult.
 */
#include "support/process.h"

ProcessResult finishProcess(QProcess &process, int timeoutMs, const QByteArray &seenOut)
{
    ProcessResult r;
    r.timedOut = !process.waitForFinished(timeoutMs);
    if (r.timedOut) {
        process.kill();
        // The second wait lets the killed process end, so that its exit code and remaining output
        // can be read.
        process.waitForFinished();
    }
    r.exitedNormally = !r.timedOut && process.exitStatus() == QProcess::NormalExit;
    r.exitCode = process.exitCode();
    r.out = seenOut + process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

ProcessResult runProcess(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    return finishProcess(process, timeoutMs);
}
