// The real window under Weston, driven by a real pointer: Weston runs nested
// in an X server (its x11 backend) and XTest moves and presses that server's
// pointer. Checks that the window shows, that the settings menu opens under
// its button and that a drag on the skin moves the window, all as Weston's
// own screenshots show them. Usage: wayland_probe [SCREENSHOT.png]
// (run by wayland_test.sh, with QT_QPA_PLATFORM=wayland).
#include "app/application.h"
#include "app/mainform.h"
#include "app/menus.h"
#include "platform/launch.h"
#include "platform/paths.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <optional>

namespace {

QTextStream out(stdout);

// Weston's output window in the X server, whose pointer is Weston's pointer.
class Pointer {
public:
    explicit Pointer(Display *display) : display_(display)
    {
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, root, &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width > 200)
                origin_ = QPoint(a.x, a.y);
        }
        XFree(children);
        out << "Weston's output window at " << origin_.x() << "," << origin_.y() << "\n";
    }

    void moveTo(QPoint output)
    {
        const QPoint at = origin_ + output;
        XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
        flush();
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
        flush();
    }

private:
    void flush()
    {
        XSync(display_, False);
        QTest::qWait(60);
    }
    Display *display_;
    QPoint origin_;
};

// What Weston shows, through its screenshooter.
QImage screenshot()
{
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    shooter.waitForFinished(10000);
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
    return shots.isEmpty() ? QImage() : QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
}

int difference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Where a picture of a window stands in a screenshot: the first place where
// nine in ten of a grid of its pixels match (the rest may lie under a menu or
// the pointer), moved to the best match nearby, as plain areas match a pixel
// off as well.
std::optional<QPoint> locate(const QImage &screen, const QImage &picture)
{
    std::vector<QPoint> samples;
    for (int y = 1; y < picture.height() - 1; y += std::max(1, picture.height() / 24))
        for (int x = 1; x < picture.width() - 1; x += std::max(1, picture.width() / 32))
            samples.push_back({x, y});
    const int allowed = int(samples.size()) / 10;
    const auto fits = [&](QPoint at) {
        return QRect(at, picture.size()).intersected(screen.rect()) == QRect(at, picture.size());
    };
    const auto misses = [&](QPoint at, int enough) {
        int count = 0;
        for (const QPoint &s : samples) {
            if (difference(screen.pixel(at + s), picture.pixel(s)) > 24 && ++count > enough)
                break;
        }
        return count;
    };
    const auto score = [&](QPoint at) {
        long sum = 0;
        for (const QPoint &s : samples)
            sum += std::min(difference(screen.pixel(at + s), picture.pixel(s)), 48);
        return sum;
    };
    for (int y = 0; y + picture.height() <= screen.height(); ++y) {
        for (int x = 0; x + picture.width() <= screen.width(); ++x) {
            if (misses({x, y}, allowed) > allowed)
                continue;
            QPoint best(x, y);
            for (int dy = 0; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    if (const QPoint at(x + dx, y + dy); fits(at) && score(at) < score(best))
                        best = at;
            return best;
        }
    }
    return std::nullopt;
}

QString text(const std::optional<QPoint> &p)
{
    return p ? QStringLiteral("%1,%2").arg(p->x()).arg(p->y()) : QStringLiteral("not found");
}

} // namespace

int main(int argc, char **argv)
{
    SonveraApplication app(argc, argv);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        out << "no X display for the pointer\n";
        return 2;
    }
    platform::setLauncher([](const QString &, int) { return true; });
    QTemporaryDir config;
    platform::setWindowsDirectory(config.path());
    Tfm_main window(realMainParts());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        out << "the window was not shown\n";
        return 1;
    }
    QTest::qWait(500);
    const QImage face = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::optional<QPoint> start = locate(screenshot(), face);
    out << "window at " << text(start) << "\n";
    if (!start)
        return 1;

    Pointer pointer(display);
    // A real click on "Settings" (the button at 15,34 52x22).
    // Weston may take the first click after the pointer came in for itself.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        pointer.moveTo(*start + QPoint(40 + attempt, 45));
        QTest::qWait(300);
        pointer.button(true);
        pointer.button(false);
        opened = QTest::qWaitFor([&] { return window.pm_setting->isVisible(); }, 2000);
    }
    out << "settings menu opened: " << opened << "\n";
    QTest::qWait(500);
    const QImage withMenu = screenshot();
    const std::optional<QPoint> menu = locate(withMenu, window.pm_setting->grab().toImage().convertToFormat(QImage::Format_RGB32));
    out << "menu at " << text(menu) << "\n";
    if (argc > 1)
        withMenu.save(QString::fromLocal8Bit(argv[1]));
    window.pm_setting->close();
    QTest::qWait(300);

    // A real drag on the title bar, away from every button.
    const QPoint grip = *start + QPoint(220, 16);
    pointer.moveTo(grip);
    pointer.button(true);
    for (int step = 1; step <= 6; ++step)
        pointer.moveTo(grip + QPoint(10, 7) * step);
    pointer.button(false);
    QTest::qWait(500);
    const std::optional<QPoint> moved = locate(screenshot(), face);
    out << "after the drag the window is at " << text(moved) << "\n";
    XCloseDisplay(display);

    const bool menuBeside = menu && *menu - *start == QPoint(15, 56);
    const bool dragged = moved && *moved - *start == QPoint(60, 42);
    out << "menu under its button: " << menuBeside << ", window moved with the pointer: " << dragged << "\n";
    return menuBeside && dragged ? 0 : 1;
}
