/*
 * Keeps an INI file as its list of lines, so reading or changing one key leaves every other line,
 * comment and blank as it was written. parse splits text into lines and toText joins them again.
 * find locates a key's line within a section, value returns its trimmed text, and setValue edits
 * that line in place or adds one. Section and key names compare without regard to case, and the
 * first matching section and first matching key win.
 */
#include "settings/inidocument.h"

namespace settings {

namespace {

std::optional<QString> headerName(const QString &line)
{
    // Text after the first ']' is ignored: "  [ Mp3option ] ; x" gives "Mp3option", "[]" gives an
    // empty name, and "[abc" is no header.
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    // Only a ';' or '#' after leading whitespace makes a comment; one after a value stays part of
    // that value.
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

} // namespace

IniDocument IniDocument::parse(const QString &text)
{
    IniDocument doc;
    if (text.isEmpty())
        return doc;
    // CRLF, LF or CR alone, as editors on each system write them.
    QString normalized = text;
    // CRLF is replaced first, so "a\r\nb" becomes "a\nb" rather than "a\n\nb".
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc.lines_ = normalized.split(QLatin1Char('\n'));
    // The final newline leaves one empty string at the end; dropping only that one lets toText,
    // which ends every line with '\n', give back the same text, while "a\n\n" keeps its blank
    // line.
    if (doc.lines_.last().isEmpty())
        doc.lines_.removeLast();
    return doc;
}

QString IniDocument::toText() const
{
    QString text;
    for (const QString &line : lines_)
        text += line + QLatin1Char('\n');
    return text;
}

int IniDocument::sectionLine(const QString &section) const
{
    for (int i = 0; i < lines_.size(); ++i) {
        const auto name = headerName(lines_[i]);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Returns the next header's index, or the line count when the section runs to the end.
int IniDocument::sectionEnd(int headerLine) const
{
    int i = headerLine + 1;
    while (i < lines_.size() && !headerName(lines_[i]))
        ++i;
    return i;
}

std::optional<IniDocument::Entry> IniDocument::find(const QString &section, const QString &key) const
{
    const int header = sectionLine(section);
    if (header < 0)
        return std::nullopt;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString &line = lines_[i];
        // The key is the trimmed text before the first '=' and the value the trimmed rest, so "a =
        // b=c" gives key "a" and value "b=c".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || isComment(line))
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return Entry{i, line.mid(eq + 1).trimmed()};
    }
    return std::nullopt;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const auto entry = find(section, key);
    if (!entry)
        return std::nullopt;
    return entry->value;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &rawValue)
{
    // A value stays on its own line, so no text (a folder name, say) can add
    // lines or sections to the file.
    QString value = rawValue;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (const auto entry = find(section, key)) {
        QString &line = lines_[entry->line];
        // Keeps the key as written, with its spacing and capitals, through the '='; "Dir = old"
        // becomes "Dir =new".
        line = line.left(line.indexOf(QLatin1Char('=')) + 1) + value;
        return;
    }
    const QString newLine = key + QLatin1Char('=') + value;
    const int header = sectionLine(section);
    if (header < 0) {
        // A missing section is added at the end of the file, spelled as the caller gave it.
        lines_ << QLatin1Char('[') + section + QLatin1Char(']') << newLine;
        return;
    }
    // After the section's last non-blank line, so blank separators stay between sections.
    int at = sectionEnd(header);
    while (at > header + 1 && lines_[at - 1].trimmed().isEmpty())
        --at;
    lines_.insert(at, newLine);
}

} // namespace settings
