#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The manual as the program finds it: beside the executable in the build tree.
const QDir helpDir(QStringLiteral(SONVERA_BINARY_DIR "/help"));

QString readPage(const QString &name)
{
    return QString::fromUtf8(readFile(helpDir.filePath(name)));
}

QSet<QString> anchorsOf(const QString &page)
{
    QSet<QString> ids;
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (const auto &m : id.globalMatch(page))
        ids.insert(m.captured(1));
    return ids;
}

TEST(HelpManual, IndexLiesBesideTheProgram)
{
    EXPECT_TRUE(QFileInfo(helpDir.filePath(QStringLiteral("index.html"))).isFile());
}

// Every link and picture of every page leads somewhere: a file of the manual
// and, with a fragment, an element of that page.
TEST(HelpManual, LocalLinksResolve)
{
    static const QRegularExpression ref(QStringLiteral("\\b(?:href|src)=\"([^\"]+)\""));
    const QStringList pages = helpDir.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    for (const QString &page : pages) {
        const QString text = readPage(page);
        for (const auto &m : ref.globalMatch(text)) {
            const QString target = m.captured(1);
            if (target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:")))
                continue;
            const QString file = target.section(QLatin1Char('#'), 0, 0);
            const QString fragment = target.section(QLatin1Char('#'), 1);
            const QString linked = file.isEmpty() ? page : file;
            EXPECT_TRUE(QFileInfo(helpDir.filePath(linked)).isFile()) << page.toStdString() << ": " << target.toStdString();
            if (!fragment.isEmpty()) {
                EXPECT_TRUE(anchorsOf(readPage(linked)).contains(fragment))
                    << page.toStdString() << ": " << target.toStdString();
            }
        }
    }
}

// The sections the program opens (F1 in each settings dialog, and the page
// that stands in for a home page) are there.
TEST(HelpManual, HoldsTheSectionsTheProgramOpens)
{
    const QSet<QString> anchors = anchorsOf(readPage(QStringLiteral("index.html")));
    for (const char *section : {"mp3settings", "wavsettings", "selectdir", "about-sonvera"})
        EXPECT_TRUE(anchors.contains(QLatin1String(section))) << section;
}

} // namespace
