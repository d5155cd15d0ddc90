/*
 * Implements IMessageBoxes with modal QMessageBox dialogs over the active window. A message offers
 * only Ok, while a question offers Yes and No and reports true only for Yes.
 */
#include "app/messageboxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(IMessageBoxes::Icon icon)
{
    // Icon::None and any value the switch does not list fall through to NoIcon.
    switch (icon) {
    case IMessageBoxes::Icon::Warning: return QMessageBox::Warning;
    case IMessageBoxes::Icon::Question: return QMessageBox::Question;
    case IMessageBoxes::Icon::Information: return QMessageBox::Information;
    case IMessageBoxes::Icon::Critical: return QMessageBox::Critical;
    case IMessageBoxes::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

int runBox(const QString &text, const QString &caption, IMessageBoxes::Icon icon,
           QMessageBox::StandardButtons buttons)
{
    QMessageBox box(boxIcon(icon), caption, text, buttons, QApplication::activeWindow());
    // exec blocks until the box closes and returns the standard button that closed it.
    return box.exec();
}

} // namespace

void QtMessageBoxes::message(const QString &text, const QString &caption, Icon icon)
{
    runBox(text, caption, icon, QMessageBox::Ok);
}

bool QtMessageBoxes::question(const QString &text, const QString &caption, Icon icon)
{
    // Any result other than Yes counts as No.
    return runBox(text, caption, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
