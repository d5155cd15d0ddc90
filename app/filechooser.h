#pragma once
#include "platform/filechooser.h"

// The entries of such a filter as a file dialog lists them, one per pair.
QStringList dialogNameFilters(const QString &filter);

class QtFileChooser : public IFileChooser {
public:
    QStringList chooseFiles(QWidget *parent, const QString &filter) override;
    QString chooseFile(QWidget *parent, const QString &filter) override;
};
