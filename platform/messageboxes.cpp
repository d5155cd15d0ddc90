/*
 * Four helpers that each pair a fixed caption and icon with the text, so callers pass only the
 * words; confirm returns the question's answer, true for Yes.
 */
#include "platform/messageboxes.h"

void showWarning(IMessageBoxes &boxes, const QString &text)
{
    boxes.message(text, QStringLiteral("Warning"), IMessageBoxes::Icon::Warning);
}

void showInformation(IMessageBoxes &boxes, const QString &text)
{
    boxes.message(text, QStringLiteral("Information"), IMessageBoxes::Icon::Information);
}

void showError(IMessageBoxes &boxes, const QString &text)
{
    boxes.message(text, QStringLiteral("Error"), IMessageBoxes::Icon::Critical);
}

bool confirm(IMessageBoxes &boxes, const QString &text)
{
    return boxes.question(text, QStringLiteral("Confirm"), IMessageBoxes::Icon::Question);
}
