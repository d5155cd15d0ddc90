#pragma once
// Whole files read and written in one call, for fixtures and checks.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);
// False when the file cannot be written whole.
bool writeFile(const QString &path, const QByteArray &bytes);

// SHA-256 of the file's bytes; empty when it cannot be read.
QByteArray sha256(const QString &path);
// sha256() of each path.
QMap<QString, QByteArray> hashes(const QStringList &paths);
