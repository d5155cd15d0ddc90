// A drag on the skin hands the move to the window manager: the probe plays a
// window manager that offers _NET_WM_MOVERESIZE and waits for the request.
// Run under Xvfb (xcb).
#include "components/skin/iskin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTextStream>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr long MoveDirection = 8; // _NET_WM_MOVERESIZE_MOVE

// Announces the move request on the root window, as window managers do.
void offerSystemMoves(Display *display)
{
    // Advertising _NET_WM_MOVERESIZE in _NET_SUPPORTED on the root window gives Qt a window
    // manager that offers system moves.
    Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<unsigned char *>(&moveResize), 1);
    // Selecting SubstructureNotify on the root delivers to this connection the client messages
    // sent to the root with that mask.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Flushes the property and the selection to the server before Qt starts.
    XSync(display, False);
}

// Polls for up to five seconds, running Qt's events between reads so the drag is processed, and
// stops at the first move request for this window.
bool moveRequested(Display *display, WId window)
{
    const Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // A match needs the message type, our window, and the move direction in data.l[2].
            if (event.type == ClientMessage && event.xclient.message_type == moveResize
                && event.xclient.window == Window(window) && event.xclient.data.l[2] == MoveDirection)
                return true;
        }
        // Waits 10 ms between polls.
        QTest::qWait(10);
    }
    return false;
}

void send(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButtons held)
{
    // The global position is derived from the local one, so the move and release land where a real
    // pointer would be.
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

int main(int argc, char **argv)
{
    // A separate Xlib connection acts as the window manager; it is opened before QApplication so
    // the offer is already in place when Qt starts.
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        QTextStream(stderr) << "no X display\n";
        // Exit code 2 marks a setup failure, apart from 1 for a failed check.
        return 2;
    }
    offerSystemMoves(display);
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    const auto skin = components::createSkinEngine();
    QStringList clicks;
    skin->setOnClick([&](components::ISkinObject &o) { clicks << o.Name(); });
    skin->LoadSkin(QStringLiteral(SONVERA_BINARY_DIR "/skins/skin1.skn"));
    skin->ApplySkin(&window, QStringLiteral("za3dividizuv"));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000)) {
        QTextStream(stderr) << "the window was not shown\n";
        return 2;
    }
    const QPoint before = window.pos();
    // The view lies under Normalize at (80, 314), so the drag starts on a button.
    QWidget *view = window.childAt(80, 314);
    send(view, QEvent::MouseButtonPress, {80, 314}, Qt::LeftButton);
    // The pointer moves by (40, 16) with the button still held.
    send(view, QEvent::MouseMove, {120, 330}, Qt::LeftButton);
    const bool requested = moveRequested(display, window.winId());
    // The drag is the window manager's now: no click, no move of our own.
    send(view, QEvent::MouseButtonRelease, {120, 330}, Qt::NoButton);
    QTextStream(stdout) << "move requested: " << requested << ", clicks: " << clicks.join(u' ')
                        << ", moved by itself: " << (window.pos() != before) << "\n";
    XCloseDisplay(display);
    // Passes only if the request was seen, no click was reported and the window did not move
    // itself.
    return requested && clicks.isEmpty() && window.pos() == before ? 0 : 1;
}
