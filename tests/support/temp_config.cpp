/*
 * Redirects the platform directory to a temporary folder for the object's lifetime, holding its
 * settings file.
 */
#include "support/temp_config.h"

#include "platform/paths.h"
#include "settings/inifile.h"
#include "support/files.h"


TempConfig::TempConfig()
{
    platform::setWindowsDirectory(dir_.path());
}

TempConfig::~TempConfig()
{
    // Clears the constructor's override before the dir_ member itself is destroyed.
    platform::setWindowsDirectory(QString());
}

QString TempConfig::settingsPath() const
{
    return dir_.filePath(settings::SettingsFileName);
}

void TempConfig::writeSettings(const QByteArray &text) const
{
    writeFile(settingsPath(), text);
}

QByteArray TempConfig::readSettings() const
{
    return readFile(settingsPath());
}
