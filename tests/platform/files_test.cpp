/*
 * Checks the platform file helpers against real files in temporary folders: read-only detection
 * from the owner's write bit, one-level folder creation, existence of files as opposed to folders,
 * the name part of a path, and the wording of why a create failed. Each test's QTemporaryDir
 * removes its folder when the test ends.
 */
#include "platform/files.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Read-only is the owner's missing write permission, whatever the others have.
TEST(Files, ReadOnlyMeansTheOwnerCannotWrite)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("out.wav"));
    ASSERT_TRUE(writeFile(path, "audio"));
    // Group write is granted but owner write is not, so a true result shows that only the owner's
    // bit decides; the next set adds just WriteOwner and must flip the answer.
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));
    EXPECT_TRUE(platform::isReadOnly(path));
    ASSERT_TRUE(QFile::setPermissions(path, readOnly | QFileDevice::WriteOwner));
    EXPECT_FALSE(platform::isReadOnly(path));
    EXPECT_FALSE(platform::isReadOnly(tmp.path())) << "a folder is no read-only file";
}

TEST(Files, CreateDirectoryMakesOneLevelOnly)
{
    QTemporaryDir tmp;
    EXPECT_TRUE(platform::createDirectory(tmp.filePath(QStringLiteral("one"))));
    EXPECT_TRUE(platform::directoryExists(tmp.filePath(QStringLiteral("one"))));
    // The parent "a" does not exist, so this must fail, and the check after it shows the missing
    // parent was not made along the way either.
    EXPECT_FALSE(platform::createDirectory(tmp.filePath(QStringLiteral("a/b"))));
    EXPECT_FALSE(platform::directoryExists(tmp.filePath(QStringLiteral("a"))));
}

TEST(Files, ExistsMeansAFileNotAFolder)
{
    QTemporaryDir tmp;
    EXPECT_FALSE(platform::fileExists(tmp.path()));
    EXPECT_FALSE(platform::fileExists(tmp.filePath(QStringLiteral("none"))));
    EXPECT_EQ(platform::fileNameOf(QStringLiteral("/a/b/take.1.mp3")), QStringLiteral("take.1.mp3"));
}

// The reason of a create that just failed, in the words the messages use.
TEST(Files, LastFileErrorWordsTheSystemsReason)
{
    QTemporaryDir tmp;
    const QString blocker = tmp.filePath(QStringLiteral("blocker"));
    ASSERT_TRUE(writeFile(blocker, "not a folder"));
    const struct {
        QString path, reason;
    } cases[] = {
        {tmp.filePath(QStringLiteral("no/such/a.wav")), "the folder " + QDir::toNativeSeparators(tmp.filePath(QStringLiteral("no/such"))) + " does not exist"},
        {blocker + QStringLiteral("/a.wav"), QDir::toNativeSeparators(blocker) + " is not a folder"},
#ifndef _WIN32
        {tmp.filePath(QString(256, QLatin1Char('n')) + QStringLiteral(".wav")), QStringLiteral("the name is too long")},
#endif
    };
    for (const auto &c : cases) {
        QFile created(c.path);
        // Each create must really fail before its reason is compared; the missing-folder message
        // names the file's parent no/such, not the first missing level no, and the 256-character
        // name case is built only off Windows.
        ASSERT_FALSE(created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << c.path.toStdString();
        EXPECT_EQ(platform::lastFileError(c.path), c.reason) << c.path.toStdString();
    }
}

} // namespace
