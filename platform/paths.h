#pragma once
#include <QString>

namespace platform {

// Where a bare-named settings file lives: $XDG_CONFIG_HOME, else ~/.config;
// %APPDATA%\Sonvera on Windows. Overridable for tests and tools.
QString windowsDirectory();

// The path of a bare-named settings file in that folder. On Windows, when the
// file is not there yet, a copy an older install left in the Windows directory
// (or in its VirtualStore) is taken over first, so stored settings survive.
QString settingsFilePath(const QString &fileName);
void setWindowsDirectory(const QString &dir);

// The folder holding the running executable (skins/ and help/ lie beside it).
QString programFolder();
QString programPath();

// "c:\mp3" on Windows, ~/mp3 elsewhere.
QString defaultOutputDirectory();

// The native separator, for joining a directory and a name as they stand.
QString separator();

} // namespace platform
