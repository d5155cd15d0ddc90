// The titles the window system gets, read back from the X server: exactly the
// program's own captions, with nothing appended. Run under Xvfb (xcb).
#include "app/application.h"
#include "settings/mp3settings.h"
#include "settings/wavsetting.h"

#include <QMessageBox>
#include <QTest>
#include <QTextStream>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

QString netWmName(Display *display, WId window)
{
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, Window(window), name, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return QStringLiteral("<none>");
    const QString title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    XFree(data);
    return title;
}

} // namespace

int main(int argc, char **argv)
{
    SonveraApplication app(argc, argv);
    // A separate Xlib connection reads properties straight from the server, apart from Qt's own
    // connection.
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        QTextStream(stderr) << "no X display\n";
        return 2;
    }
    QMessageBox warning(QMessageBox::Warning, QStringLiteral("Warning"), QStringLiteral("Please stop converter first!"));
    Tfm_mp3settings mp3;
    Tfm_wavsettings wav;
    const std::pair<QWidget *, QString> windows[] = {
        {&warning, QStringLiteral("Warning")}, {&mp3, QStringLiteral("MP3 settings")}, {&wav, QStringLiteral("WAVE settings")}};
    int wrong = 0;
    for (const auto &[window, expected] : windows) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window, 5000))
            QTextStream(stderr) << expected << " was not shown\n";
        QCoreApplication::processEvents();
        // processEvents lets Qt send the title, and XSync flushes it, so the property is on the
        // server before it is read.
        XSync(display, False);
        const QString got = netWmName(display, window->winId());
        QTextStream(stdout) << expected << " -> " << got << "\n";
        // Each mismatch adds one; the exit code is 0 when all three titles match, 1 otherwise, and
        // 2 when there is no display.
        wrong += got != expected;
    }
    XCloseDisplay(display);
    return wrong == 0 ? 0 : 1;
}
