/*
 * Chooses the settings folder and builds settings file paths in it. A test override, guarded by a
 * mutex, takes precedence over the environment. On Windows the first lookup of a missing file
 * copies an older install's file into place.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace platform {

namespace {
QMutex overrideLock;
QString overrideDir;

// A copy is taken under the lock, so a reader never races setWindowsDirectory on another thread.
QString overridden()
{
    QMutexLocker lock(&overrideLock);
    return overrideDir;
}

#ifdef _WIN32
// Where an older install kept the file: the Windows directory, or the copy
// Windows redirected a 32-bit program's writes to. The redirected copy is the
// newer one when both exist.
QStringList legacySettingsFiles(const QString &fileName)
{
    const QString windir = qEnvironmentVariable("WINDIR");
    if (windir.isEmpty())
        return {};
    QStringList files;
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    // Example: WINDIR "C:\Windows" gives LOCALAPPDATA + "/VirtualStore/Windows"; the drive letter
    // and colon are dropped.
    if (!local.isEmpty() && windir.size() > 2 && windir.at(1) == QLatin1Char(':'))
        files << QDir(local + QStringLiteral("/VirtualStore") + windir.mid(2)).filePath(fileName);
    // The plain Windows directory comes last, so the redirected copy wins when both exist.
    files << QDir(windir).filePath(fileName);
    return files;
}

void takeOverLegacySettings(const QString &fileName, const QString &path)
{
    for (const QString &legacy : legacySettingsFiles(fileName)) {
        if (QFileInfo(legacy).isFile()) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Only the first file found is copied; a failed copy is ignored and leaves path
            // missing.
            QFile::copy(legacy, path);
            return;
        }
    }
}
#endif

} // namespace

QString windowsDirectory()
{
    const QString dir = overridden();
    if (!dir.isEmpty())
        return dir;
#ifdef _WIN32
    // A 64-bit program may not write the Windows directory.
    return QDir::toNativeSeparators(qEnvironmentVariable("APPDATA") + QStringLiteral("/Sonvera"));
#else
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification requires, and ~/.config is
    // used instead.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(xdg)))
        return QString::fromLocal8Bit(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
#endif
}

QString settingsFilePath(const QString &fileName)
{
    const QString path = QDir(windowsDirectory()).filePath(fileName);
#ifdef _WIN32
    // With an override set no takeover happens, so tests never copy from the real Windows
    // directory.
    if (overridden().isEmpty() && !QFileInfo::exists(path))
        takeOverLegacySettings(fileName, path);
#endif
    return QDir::toNativeSeparators(path);
}

void setWindowsDirectory(const QString &dir)
{
    QMutexLocker lock(&overrideLock);
    overrideDir = dir;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString programPath()
{
    return QCoreApplication::applicationFilePath();
}

QString defaultOutputDirectory()
{
#ifdef _WIN32
    return QStringLiteral("c:\\mp3");
#else
    return QDir::homePath() + QStringLiteral("/mp3");
#endif
}

QString separator()
{
    // "\" on Windows, "/" elsewhere.
    return QString(QDir::separator());
}

} // namespace platform
