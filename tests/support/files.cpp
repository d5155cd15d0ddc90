/*
 * Reads, writes and hashes whole files through QFile, turning any failure to open or read into an
 * empty result or false.
 */
#include "support/files.h"

#include <QCryptographicHash>
#include <QFile>

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure, so a partly written file still gives false.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray sha256(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return {};
    return hash.result();
}

QMap<QString, QByteArray> hashes(const QStringList &paths)
{
    QMap<QString, QByteArray> result;
    for (const QString &p : paths)
        result[p] = sha256(p);
    return result;
}
