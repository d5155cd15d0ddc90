#include "platform/errors.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

namespace {

std::function<void()> &handler()
{
    static std::function<void()> errorHandler;
    return errorHandler;
}

} // namespace

void setErrorHandler(std::function<void()> handler_)
{
    handler() = std::move(handler_);
}

void reportError()
{
    const std::function<void()> run = handler();
    QCoreApplication *app = QCoreApplication::instance();
    if (!run || !app)
        return;
    // The handler asks the user, so it always runs on the window thread.
    if (QThread::currentThread() == app->thread())
        run();
    else
        QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);
}

} // namespace platform
