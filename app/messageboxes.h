/*
 * Declares the QMessageBox-based message boxes that realMainParts puts into the main window.
 */
#pragma once
#include "platform/messageboxes.h"

// QMessageBox over the active window.
class QtMessageBoxes : public IMessageBoxes {
public:
    void message(const QString &text, const QString &caption, Icon icon) override;
    bool question(const QString &text, const QString &caption, Icon icon) override;
};
