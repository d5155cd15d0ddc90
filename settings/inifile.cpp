#include "settings/inifile.h"

#include "platform/fileidentity.h"
#include "platform/paths.h"
#include "settings/inidocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSaveFile>

#include <limits>
#include <map>

namespace settings {

namespace {

QMutex &fileLock()
{
    static QMutex lock;
    return lock;
}

QMutex defaultPathLock;
QString defaultPathOverride;

// A file's parsed text, kept with the identity of the file it was read from:
// while the file stays as it is, a read costs a stat (a job reads settings
// for every block).
struct CachedDocument {
    platform::FileIdentity identity;
    IniDocument document;
};

// Caller holds fileLock().
std::map<QString, CachedDocument> &cache()
{
    static std::map<QString, CachedDocument> documents;
    return documents;
}

constexpr std::size_t MaxCachedFiles = 8;

// Some file systems keep times in steps of up to two seconds, so a file
// changed this recently may change again without its times showing it: it
// is kept only once it was quiet that long before it was read.
constexpr qint64 QuietNanoseconds = 2'000'000'000;

// A file dated in the future (a clock set wrong, a copy from another
// machine) is not one being changed now: any change would date it now.
bool quietSince(const platform::FileIdentity &identity)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    return identity.exists
           && (identity.modifiedNs < now - QuietNanoseconds || identity.modifiedNs > now + QuietNanoseconds);
}

// UTF-8 with or without its byte order mark, or UTF-16 either way round
// with one, as Windows editors save.
QString decodeText(const QByteArray &bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

// Caller holds fileLock().
IniDocument load(const QString &path)
{
    auto &documents = cache();
    const auto cached = documents.find(path);
    if (cached != documents.end() && cached->second.identity == platform::fileIdentity(path))
        return cached->second.document;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        documents.erase(path);
        return {};
    }
    // The identity of the file as opened, so that the text cannot belong to a newer one.
    const platform::FileIdentity identity = platform::fileIdentity(file);
    IniDocument document = IniDocument::parse(decodeText(file.readAll()));
    if (!quietSince(identity)) {
        documents.erase(path);
        return document;
    }
    if (documents.size() >= MaxCachedFiles)
        documents.clear();
    documents[path] = {identity, document};
    return document;
}

bool store(const QString &path, const IniDocument &doc)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = doc.toText().toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace

SettingsWriteError::SettingsWriteError(const QString &fileName)
    : std::runtime_error(("Unable to write to " + fileName).toStdString())
{
}

void TIniFile::removeStaleWrites() const
{
    const QFileInfo file(path_);
    // QSaveFile's temporary name: the file's own name, a dot and six characters.
    const QString pattern = QRegularExpression::escape(file.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}");
    const QRegularExpression ours(QRegularExpression::anchoredPattern(pattern));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-StaleWriteSeconds);
    const QFileInfoList entries = file.absoluteDir().entryInfoList({file.fileName() + QStringLiteral(".*")}, QDir::Files);
    for (const QFileInfo &entry : entries) {
        // A write under way in another instance is young; leave it alone.
        if (ours.match(entry.fileName()).hasMatch() && entry.lastModified().toUTC() < before)
            QFile::remove(entry.absoluteFilePath());
    }
}

void TIniFile::setDefaultPath(const QString &path)
{
    QMutexLocker lock(&defaultPathLock);
    defaultPathOverride = path;
}

TIniFile::TIniFile(const QString &fileName) : name_(fileName)
{
    QMutexLocker lock(&defaultPathLock);
    if (fileName == SettingsFileName && !defaultPathOverride.isEmpty())
        path_ = defaultPathOverride;
    else if (QFileInfo(fileName).fileName() == fileName)
        path_ = platform::settingsFilePath(fileName);
    else
        path_ = fileName;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    QMutexLocker lock(&fileLock());
    const auto value = load(path_).value(section, key);
    return value ? value->left(MaxTextLength) : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int value = 0;
    return parseIniInteger(ReadString(section, key, QString()), &value) ? value : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QMutexLocker lock(&fileLock());
    IniDocument doc = load(path_);
    doc.setValue(section, key, value);
    const bool stored = store(path_, doc);
    cache().erase(path_);
    if (!stored)
        throw SettingsWriteError(name_);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TIniFile::read(const TextKey &key) const
{
    return read(key, QString::fromLatin1(key.fallback));
}

QString TIniFile::read(const TextKey &key, const QString &fallback) const
{
    return ReadString(QLatin1String(key.section), QLatin1String(key.name), fallback);
}

int TIniFile::read(const IntKey &key) const
{
    return read(key, key.fallback);
}

int TIniFile::read(const IntKey &key, int fallback) const
{
    return ReadInteger(QLatin1String(key.section), QLatin1String(key.name), fallback);
}

bool TIniFile::read(const BoolKey &key) const
{
    return ReadBool(QLatin1String(key.section), QLatin1String(key.name), key.fallback);
}

QString TIniFile::read(const FolderKey &key) const
{
    return ReadString(QLatin1String(key.section), QLatin1String(key.name), platform::defaultOutputDirectory());
}

void TIniFile::write(const TextKey &key, const QString &value)
{
    WriteString(QLatin1String(key.section), QLatin1String(key.name), value);
}

void TIniFile::write(const IntKey &key, int value)
{
    WriteInteger(QLatin1String(key.section), QLatin1String(key.name), value);
}

void TIniFile::write(const BoolKey &key, bool value)
{
    WriteBool(QLatin1String(key.section), QLatin1String(key.name), value);
}

void TIniFile::write(const FolderKey &key, const QString &value)
{
    WriteString(QLatin1String(key.section), QLatin1String(key.name), value);
}

bool parseIniInteger(const QString &text, int *value)
{
    bool ok = false;
    qlonglong n = 0;
    QString digits = text;
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative || digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const QString hex = digits.mid(2);
        if (hex.isEmpty() || hex.size() > 8)
            return false;
        n = qlonglong(hex.toULongLong(&ok, 16));
        // Hex text spells the 32 bits, so 0xFFFFFFFF is -1.
        if (ok)
            n = qint32(quint32(n));
    } else {
        if (digits.isEmpty() || !digits.front().isDigit())
            return false;
        n = digits.toLongLong(&ok, 10);
    }
    if (!ok)
        return false;
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return false;
    *value = int(n);
    return true;
}

} // namespace settings
