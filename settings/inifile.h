#pragma once
#include "settings/keys.h"

#include <QString>
#include <stdexcept>

namespace settings {

// The one settings file, opened everywhere by this bare name.
inline const QString SettingsFileName = QStringLiteral("ro3zeduro.ini");

// Raised when a write cannot be stored; the message names the file as opened.
class SettingsWriteError : public std::runtime_error {
public:
    explicit SettingsWriteError(const QString &fileName);
};

// A settings file read and written key by key. Every read looks at the file
// itself: its parsed text is kept only while the file's identity (times in
// nanoseconds, size, inode) stays the same, so a value saved anywhere is seen
// by the next read anywhere. Each write replaces the file atomically, under a
// lock that every thread of the process shares.
class TIniFile {
public:
    // A bare name lives in the Windows directory stand-in; a path is used as is.
    explicit TIniFile(const QString &fileName = SettingsFileName);

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // The same by a key of the table; a reader whose default differs from the
    // table's passes its own.
    QString read(const TextKey &key) const;
    QString read(const TextKey &key, const QString &fallback) const;
    int read(const IntKey &key) const;
    int read(const IntKey &key, int fallback) const;
    bool read(const BoolKey &key) const;
    QString read(const FolderKey &key) const;
    void write(const TextKey &key, const QString &value);
    void write(const IntKey &key, int value);
    void write(const BoolKey &key, bool value);
    void write(const FolderKey &key, const QString &value);

    QString fileName() const { return name_; }
    QString path() const { return path_; }

    // Removes what a killed write left beside the file: temporary copies older
    // than StaleWriteSeconds.
    void removeStaleWrites() const;
    static constexpr int StaleWriteSeconds = 60;

    // Longest text a read returns.
    static constexpr int MaxTextLength = 2047;

    // Where a bare-named settings file is opened; a tool may point it at a file of its own.
    static void setDefaultPath(const QString &path);

private:
    QString name_;
    QString path_;
};

// Integer text as the settings file stores it: decimal, or "0x" + hex digits.
bool parseIniInteger(const QString &text, int *value);

} // namespace settings
