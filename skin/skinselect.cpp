/*
 * Turns the stored skin keys into a skin file and loads files into the main window, at startup or
 * on a user command. Each load removes the old skin, loads the file and applies it under FormName,
 * in that order. selectNumbered stores its choice before loading. selectOther stores only after
 * the loaded file proves to hold the form, and both run changed_ afterwards.
 */
#include "skin/skinselect.h"

#include "platform/filechooser.h"
#include "platform/files.h"
#include "platform/messageboxes.h"
#include "platform/paths.h"
#include "settings/inifile.h"

namespace skin {

namespace {

// The file of the stored choice (storedSkin()).
QString storedSkinFile()
{
    const int n = storedSkin();
    // Choice 0 uses the stored file path; 1 to 6 use their numbered files.
    return n == 0 ? settings::TIniFile().read(settings::key::SkinName) : numberedSkinFile(n);
}

} // namespace

int storedSkin()
{
    const settings::TIniFile ini;
    const int n = ini.read(settings::key::Skin);
    // Example: stored 4 gives 4; stored 0 with an existing file name gives 0; stored 0 with a
    // deleted file, or stored 9, gives 1.
    if (n >= 1 && n <= 6)
        return n;
    if (n == 0) {
        const QString chosen = ini.read(settings::key::SkinName);
        if (!chosen.isEmpty() && platform::fileExists(chosen))
            return 0;
    }
    return 1;
}

QString numberedSkinFile(int n)
{
    const QString sep = platform::separator();
    // Example: n of 3 gives skins/skin3.skn inside the program folder, joined with the platform
    // separator.
    return platform::programFolder() + sep + QStringLiteral("skins") + sep + QStringLiteral("skin%1.skn").arg(n);
}

SkinSelector::SkinSelector(components::ISkin &skin, QWidget &window, IMessageBoxes &boxes, IFileChooser &files,
                           std::function<void()> changed)
    : skin_(skin), window_(window), boxes_(boxes), files_(files), changed_(std::move(changed))
{
}

void SkinSelector::load(const QString &file)
{
    skin_.RemoveSkin(&window_);
    skin_.LoadSkin(file);
    skin_.ApplySkin(&window_, FormName);
}

void SkinSelector::loadAtStartup()
{
    const QString file = storedSkinFile();
    // A missing file loads nothing, leaves the window unskinned and reports the path.
    if (platform::fileExists(file))
        load(file);
    else
        showError(boxes_, QStringLiteral("Skin file ") + file + QStringLiteral(" does not exists!"));
}

void SkinSelector::selectNumbered(int n)
{
    // Stored before loading; whether the file exists is not checked here.
    settings::TIniFile().write(settings::key::Skin, n);
    load(numberedSkinFile(n));
    changed_();
}

void SkinSelector::selectOther()
{
    const QString file = files_.chooseFile(&window_, SkinFileFilter);
    // An empty path means the user cancelled: nothing changes and changed_ does not run.
    if (file.isEmpty())
        return;
    load(file);
    // The skin is kept only if it holds an object for the window.
    if (skin_.GetSkinObject(&window_)) {
        settings::TIniFile ini;
        ini.write(settings::key::Skin, 0);
        ini.write(settings::key::SkinName, file);
    } else {
        showInformation(boxes_, QStringLiteral("This skin is invalid."));
        // Reverts to the stored choice, which this branch did not replace.
        load(storedSkinFile());
    }
    // Runs after both the kept skin and the reverted one.
    changed_();
}

} // namespace skin
