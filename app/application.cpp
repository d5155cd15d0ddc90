#include "app/application.h"

#include "app/icon.h"
#include "platform/errors.h"

#include <QKeyEvent>
#include <QThread>

SonveraApplication::SonveraApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // No display name: the window system would append it to every title, and
    // the boxes and dialogs are titled exactly "Warning", "MP3 settings", ...
    setApplicationName(QStringLiteral("Sonvera"));
    // Every window and the About box take the icon from here; the desktop
    // matches the window to its menu entry by this name.
    setWindowIcon(sonveraIcon());
    setDesktopFileName(QStringLiteral("sonvera"));
}

void SonveraApplication::setErrorHandler(std::function<void()> handler)
{
    platform::setErrorHandler(std::move(handler));
}

bool SonveraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        platform::reportError();
        return false;
    }
}

KeyHook::KeyHook(std::function<void(int key)> handler, QObject *parent)
    : QObject(parent), handler_(std::move(handler))
{
}

bool KeyHook::eventFilter(QObject *watched, QEvent *event)
{
    // A key press reaches the window first, then travels through its widgets;
    // looking only at the window sees each press once.
    // A held key repeats; F1 held down must open one help viewer, not dozens.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            handler_(key->key());
    }
    return false;
}
