/*
 * Tests that tags read by TAudioInformation from MP3, Ogg, WMA and WAV sources are written into
 * WAV and MP3 outputs, then checked three ways: read back by TAudioInformation, read on their own
 * by TagLib, and probed. A single instance carries state between calls: ReadTags replaces what it
 * carries, and WriteTags puts that into a target, or leaves the target untouched when there is
 * nothing to write, the target is of another kind, or the target is read-only or missing.
 * TagOnStore names an output that a writer from createAudioFile then stores already tagged. The
 * last suite checks OpenFileStream's in-place inserts against the same edit done in memory.
 */
#include "components/audio/factory.h"
#include "components/audio/tags/openfilestream.h"
#include "components/audio/tags/taudioinformation.h"
#include "platform/fileidentity.h"
#include "support/files.h"
#include "support/media.h"
#include "support/temp_config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <taglib/asffile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

#include <gtest/gtest.h>

#include <tuple>

using components::CarriedTags;
using components::TAudioInformation;

namespace {

// Non-ASCII on purpose: it forces UTF-16 into ID3v2.3 title frames and UTF-8 into the INFO list,
// which expectId3v23 and expectWavLayout check.
const QString kTitle = QStringLiteral("Sinüs Ωmega – Tëst");

QByteArray coverPng()
{
    return readFile(testMedia("cover.png"));
}

// What the media script put into every tagged fixture.
void expectFixtureFields(const CarriedTags &tags)
{
    EXPECT_EQ(tags.title, kTitle);
    EXPECT_EQ(tags.artist, "Sonvera");
    EXPECT_EQ(tags.album, "Test Tones");
    EXPECT_EQ(tags.genre, "Electronic");
    EXPECT_EQ(tags.comment, "made by make_media.sh");
    EXPECT_EQ(tags.year, 2024u);
    EXPECT_EQ(tags.track, 3u);
}

// Compares every carried field, cover included, so a round trip through a written file must give
// back exactly what was read from the source.
void expectSameTags(const CarriedTags &actual, const CarriedTags &expected)
{
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.artist, expected.artist);
    EXPECT_EQ(actual.album, expected.album);
    EXPECT_EQ(actual.genre, expected.genre);
    EXPECT_EQ(actual.comment, expected.comment);
    EXPECT_EQ(actual.year, expected.year);
    EXPECT_EQ(actual.track, expected.track);
    EXPECT_EQ(actual.cover.data, expected.cover.data);
    EXPECT_EQ(actual.cover.mimeType, expected.cover.mimeType);
    EXPECT_EQ(actual.cover.type, expected.cover.type);
}

// A fresh instance for each read, so tags carried from an earlier ReadTags can never show up in
// the result.
CarriedTags tagsOf(const QString &path)
{
    TAudioInformation info;
    info.ReadTags(path);
    return info.tags();
}

// Falls back to UTF8 when the frame is absent or is not a text frame; expectId3v23 expects only
// UTF16 or Latin1, so a missing frame fails its check too.
TagLib::String::Type frameEncoding(TagLib::ID3v2::Tag &tag, const char *id)
{
    const TagLib::ID3v2::FrameList frames = tag.frameList(id);
    auto *text = frames.isEmpty() ? nullptr
                                  : dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frames.front());
    return text ? text->textEncoding() : TagLib::String::UTF8;
}

// One tag of a written file, read on its own by TagLib.
void expectTagFields(TagLib::Tag &tag, const CarriedTags &expected)
{
    // to8Bit(true) yields UTF-8, which fromStdString decodes, so non-ASCII text compares correctly
    // against the QString fields.
    EXPECT_EQ(QString::fromStdString(tag.title().to8Bit(true)), expected.title);
    EXPECT_EQ(QString::fromStdString(tag.artist().to8Bit(true)), expected.artist);
    EXPECT_EQ(QString::fromStdString(tag.album().to8Bit(true)), expected.album);
    EXPECT_EQ(QString::fromStdString(tag.genre().to8Bit(true)), expected.genre);
    EXPECT_EQ(QString::fromStdString(tag.comment().to8Bit(true)), expected.comment);
    EXPECT_EQ(tag.year(), expected.year);
    EXPECT_EQ(tag.track(), expected.track);
}

// ID3v2.3, non-ASCII text as UTF-16 and plain text as Latin-1, no encoder frames.
void expectId3v23(TagLib::ID3v2::Tag &tag, const CarriedTags &expected)
{
    expectTagFields(tag, expected);
    // Major version 3 means ID3v2.3.
    EXPECT_EQ(tag.header()->majorVersion(), 3u);
    EXPECT_EQ(frameEncoding(tag, "TIT2"), TagLib::String::UTF16);
    EXPECT_EQ(frameEncoding(tag, "TPE1"), TagLib::String::Latin1);
    EXPECT_TRUE(tag.frameList("TSSE").isEmpty());
    EXPECT_TRUE(tag.frameList("TENC").isEmpty());
    // At most one picture frame: a single cover when one is carried, none otherwise.
    EXPECT_EQ(tag.frameList("APIC").size(), expected.cover.data.isEmpty() ? 0u : 1u);
}

void expectMp3Layout(const QString &path, const CarriedTags &expected)
{
    // The second argument turns off reading audio properties; only the tags are inspected.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    ASSERT_TRUE(file.isValid());
    // The MP3 output must carry ID3v2 only, with no ID3v1 tag beside it.
    EXPECT_FALSE(file.hasID3v1Tag());
    ASSERT_TRUE(file.hasID3v2Tag());
    expectId3v23(*file.ID3v2Tag(), expected);
}

// Both an INFO list and an ID3 chunk, each complete.
void expectWavLayout(const QString &path, const CarriedTags &expected)
{
    {
        // The inner scope closes this TagLib file before the raw bytes are read at the end of the
        // function.
        TagLib::RIFF::WAV::File file(QFile::encodeName(path).constData(), false);
        ASSERT_TRUE(file.isValid());
        ASSERT_TRUE(file.hasInfoTag());
        ASSERT_TRUE(file.hasID3v2Tag());
        expectTagFields(*file.InfoTag(), expected);
        // ISFT is the INFO software field; like the ID3 encoder frames, it must not reach the
        // output.
        EXPECT_FALSE(file.InfoTag()->fieldListMap().contains("ISFT"));
        expectId3v23(*file.ID3v2Tag(), expected);
    }
    // The INFO list holds the title as UTF-8.
    EXPECT_TRUE(readFile(path).contains(kTitle.toUtf8()));
}

class TagsTest : public ::testing::Test {
protected:
    // A writable copy of a fixture in the test's own folder.
    QString copy(const QString &media, const QString &as)
    {
        // Every copy lands in this fixture's temporary directory, so each test starts from
        // pristine fixtures and leaves nothing behind.
        const QString path = dir_.filePath(as);
        EXPECT_TRUE(writeFile(path, readFile(testMedia(media)))) << as.toStdString();
        return path;
    }

    // A fixture, or a source this test makes: a WMA with a WM/Picture cover
    // (FFmpeg cannot write one) and a WAV that carries an ID3 chunk.
    QString source(const QString &name)
    {
        if (name == "cover.wma")
            return wmaWithCover();
        if (name == "id3.wav") {
            // A WAV copy tagged from cbr.mp3 by WriteTags itself, which gives it both an INFO list
            // and an ID3 chunk, as expectWavLayout checks.
            const QString path = copy("stereo44.wav", name);
            TAudioInformation info;
            info.ReadTags(testMedia("cbr.mp3"));
            info.WriteTags(path);
            return path;
        }
        return testMedia(name);
    }

    QTemporaryDir dir_;

private:
    QString wmaWithCover()
    {
        const QString path = copy("sine.wma", "cover.wma");
        TagLib::ASF::File file(QFile::encodeName(path).constData(), false);
        TagLib::ASF::Picture picture;
        picture.setMimeType("image/png");
        picture.setType(TagLib::ASF::Picture::FrontCover);
        picture.setDescription("Album cover");
        const QByteArray png = coverPng();
        // ByteVector takes an unsigned length, hence the cast from the qsizetype size.
        picture.setPicture(TagLib::ByteVector(png.constData(), static_cast<unsigned int>(png.size())));
        file.tag()->setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
        EXPECT_TRUE(file.save());
        return path;
    }
};

// ---------------------------------------------------------------------------
// Every source kind into a WAV and an MP3, read back by TagLib and FFmpeg.

struct SourceKind {
    const char *name;
    bool cover;
};

// Lets gtest print a SourceKind parameter by its fixture name instead of raw bytes.
void PrintTo(const SourceKind &kind, std::ostream *out)
{
    *out << kind.name;
}

using CarryCase = std::tuple<SourceKind, const char * /*target*/>;

class CarryTest : public TagsTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarryTest, FieldsAndCoverReachTheOutput)
{
    const auto [kind, targetName] = GetParam();
    const bool hasCover = kind.cover;
    TAudioInformation info;
    // source() may build the file first: cover.wma and id3.wav do not exist until it makes them.
    info.ReadTags(source(kind.name));
    const CarriedTags carried = info.tags();
    expectFixtureFields(carried);
    if (hasCover) {
        EXPECT_EQ(carried.cover.data, coverPng());
        EXPECT_EQ(carried.cover.mimeType, "image/png");
        // Picture type 3 is the front cover in both the ID3v2 APIC and WM/Picture numbering.
        EXPECT_EQ(carried.cover.type, 3);
    } else {
        EXPECT_TRUE(carried.cover.data.isEmpty());
    }

    // A non-ASCII output name must be opened as such.
    const QString suffix = QString(targetName).section('.', -1);
    const QString target = copy(targetName, QStringLiteral("Ziel Ωü.") + suffix);
    // Measured before tagging, so the later comparison shows that writing tags left the audio
    // length unchanged.
    const double durationBefore = probedSeconds(target);
    info.WriteTags(target);

    // Read back through TAudioInformation first; the TagLib layout checks and the probe follow.
    expectSameTags(tagsOf(target), carried);
    if (suffix == "mp3")
        expectMp3Layout(target, carried);
    else
        expectWavLayout(target, carried);

    const auto probed = probe(target);
    EXPECT_EQ(probed["TAG:title"], kTitle);
    EXPECT_EQ(probed["TAG:artist"], "Sonvera");
    EXPECT_EQ(probed["TAG:album"], "Test Tones");
    EXPECT_EQ(probed["TAG:genre"], "Electronic");
    EXPECT_EQ(probed["TAG:comment"], "made by make_media.sh");
    EXPECT_EQ(probed["TAG:date"], "2024");
    EXPECT_EQ(probed["TAG:track"], "3");
    // Encoder fields of the source (and of whatever made the target) are gone.
    EXPECT_FALSE(probed.contains("TAG:encoder"));
    EXPECT_FALSE(probed.contains("TAG:encoded_by"));
    EXPECT_EQ(probed.contains("attached_pic"), hasCover);
    // Guards against a probe that failed and returned no real duration, which would make the
    // comparison below meaningless.
    EXPECT_GT(durationBefore, 4.9);
    EXPECT_NEAR(probed["duration"].toDouble(), durationBefore, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    SourceKinds, CarryTest,
    ::testing::Combine(::testing::Values(SourceKind{"cbr.mp3", true}, SourceKind{"mono22.mp3", true},
                                         SourceKind{"sine.ogg", false}, SourceKind{"sine_cover.ogg", true},
                                         SourceKind{"sine.wma", false}, SourceKind{"cover.wma", true},
                                         SourceKind{"tagged.wav", false}, SourceKind{"id3.wav", true}),
                       ::testing::Values("stereo44.wav", "cbr_tagless.mp3")),
    [](const ::testing::TestParamInfo<CarryCase> &info) {
        // For example cbr.mp3 into stereo44.wav gives "cbr_mp3_to_stereo44_wav", since gtest names
        // allow only letters, digits and underscores.
        std::string name = std::string(std::get<0>(info.param).name) + "_to_" + std::get<1>(info.param);
        for (char &c : name) {
            // isalnum takes an unsigned char value; a plain char above 0x7f would be negative.
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// ---------------------------------------------------------------------------
// Sources without tags, and what is no audio at all, clear the carried tags;
// writing nothing then leaves the output as it was.

class NoTagsTest : public TagsTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(NoTagsTest, ClearsCarriedTagsAndLeavesOutputAlone)
{
    TAudioInformation info;
    // Tags are loaded first, so the next ReadTags must actively clear them rather than simply find
    // nothing loaded.
    info.ReadTags(testMedia("cbr.mp3"));
    ASSERT_FALSE(info.tags().isEmpty());

    info.ReadTags(testMedia(GetParam()));
    EXPECT_TRUE(info.tags().isEmpty());

    const QString target = copy("stereo44.wav", "out.wav");
    info.WriteTags(target);
    // With nothing carried, the output stays byte for byte as it was copied.
    EXPECT_EQ(readFile(target), readFile(testMedia("stereo44.wav")));
}

// Covers a tagless MP3, an untagged WAV, random bytes, an empty file and a path that does not
// exist.
INSTANTIATE_TEST_SUITE_P(Sources, NoTagsTest,
                         ::testing::Values("cbr_tagless.mp3", "stereo44.wav", "random.mp3", "empty.mp3",
                                           "no such file.mp3"));

// ---------------------------------------------------------------------------

TEST_F(TagsTest, WritingIntoOtherKindsOrMissingFilesChangesNothing)
{
    TAudioInformation info;
    info.ReadTags(testMedia("cbr.mp3"));

    const QString ogg = copy("sine.ogg", "out.ogg");
    // Ogg is not a kind WriteTags writes into, so the file must stay byte-identical.
    info.WriteTags(ogg);
    EXPECT_EQ(readFile(ogg), readFile(testMedia("sine.ogg")));

    const QString missing = dir_.filePath("missing.mp3");
    info.WriteTags(missing);
    // WriteTags must not create a file that was not there.
    EXPECT_FALSE(QFile::exists(missing));
}

// Tagging replaces the file whole: no leftovers, the same permissions, and a
// read-only file is respected.
TEST_F(TagsTest, TaggedFileReplacesTheOutputCleanly)
{
    TAudioInformation info;
    info.ReadTags(testMedia("cbr.mp3"));

    const QString output = copy("cbr_tagless.mp3", "out.mp3");
    // An unusual permission set, so a replacement file that fell back to default permissions would
    // be caught.
    const auto permissions = QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(QFile::setPermissions(output, permissions));
    const auto before = QFile::permissions(output);
    info.WriteTags(output);
    expectFixtureFields(tagsOf(output));
    EXPECT_EQ(QFile::permissions(output), before);
    // Hidden files are listed too, so any temporary file left by the replacement would show up
    // here.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.mp3"});

    const QString locked = copy("stereo44.wav", "locked.wav");
    // Owner read-only; WriteTags must leave both the bytes and the file alone.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner));
    info.WriteTags(locked);
    EXPECT_EQ(readFile(locked), readFile(testMedia("stereo44.wav")));
}

// RIFF INFO text has no declared encoding: UTF-8 where it is valid UTF-8,
// else Windows-1252 (where "–" is 0x96, "“" 0x93 and "€" 0x80), not Latin-1.
class InfoEncodingTest : public TagsTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(InfoEncodingTest, TitleIsReadInItsEncoding)
{
    const QString title = QStringLiteral("Café – “Tëst” €");
    // Both fixtures carry the same title, one as Windows-1252 bytes and one as UTF-8, and both
    // must decode to it.
    const CarriedTags tags = tagsOf(testMedia(GetParam()));
    EXPECT_EQ(tags.title, title);
    EXPECT_EQ(tags.artist, "Sonvera");
}

INSTANTIATE_TEST_SUITE_P(Encodings, InfoEncodingTest, ::testing::Values("info_cp1252.wav", "info_utf8.wav"));

// Old MP3s carry an ID3v1 tag only (Latin-1, genre as a number).
TEST_F(TagsTest, Id3v1OnlySourceIsCarried)
{
    const QString source = copy("cbr_tagless.mp3", "v1.mp3");
    {
        TagLib::MPEG::File file(QFile::encodeName(source).constData(), false);
        TagLib::Tag *v1 = file.ID3v1Tag(true);
        // 0xfc is ü in Latin-1, the only encoding ID3v1 text has.
        v1->setTitle(TagLib::String("Sin\xfcs", TagLib::String::Latin1));
        v1->setArtist("Sonvera");
        v1->setGenre("Electronic");
        v1->setYear(1999);
        v1->setTrack(7);
        // StripOthers removes every other tag type, so ID3v1 is the only tag left in the source.
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers));
    }
    TAudioInformation info;
    info.ReadTags(source);
    EXPECT_EQ(info.tags().title, QStringLiteral("Sinüs"));
    EXPECT_EQ(info.tags().genre, "Electronic");
    EXPECT_EQ(info.tags().year, 1999u);
    EXPECT_EQ(info.tags().track, 7u);

    const QString target = copy("stereo44.wav", "out.wav");
    info.WriteTags(target);
    const auto probed = probe(target);
    EXPECT_EQ(probed["TAG:title"], QStringLiteral("Sinüs"));
    EXPECT_EQ(probed["TAG:artist"], "Sonvera");
    EXPECT_EQ(probed["TAG:genre"], "Electronic");
}

TEST_F(TagsTest, FactoryMakesAWorkingInstance)
{
    // The same round trip as the other tests, but through the factory's instance.
    const auto info = components::createAudioInformation();
    info->ReadTags(testMedia("cbr.mp3"));
    const QString target = copy("stereo44.wav", "out.wav");
    info->WriteTags(target);
    expectFixtureFields(tagsOf(target));
}

// Damaged headers and tags: reading must not crash, and tags carried from a
// damaged file never harm the output's audio.
TEST_F(TagsTest, DamagedSourcesNeverHarmTheOutput)
{
    const QString wav = copy("stereo44.wav", "out.wav");
    const QString mp3 = copy("cbr_tagless.mp3", "out.mp3");
    const double wavDuration = probedSeconds(wav);
    const double mp3Duration = probedSeconds(mp3);

    // A fixed seed makes the 100 damaged files (4 sources, 25 rounds each) the same on every run,
    // so a failure can be reproduced.
    quint32 seed = 12345;
    for (const char *name : {"cbr.mp3", "sine_cover.ogg", "sine.wma", "tagged.wav"}) {
        const QByteArray original = readFile(source(name));
        for (int round = 0; round < 25; ++round) {
            QByteArray damaged = original;
            // Scramble a stretch of the first 4 KiB, where the headers and tags are.
            seed = seed * 1664525u + 1013904223u;
            // Starts from 4 to 4003 and runs at most 64 bytes, so the damage stays below byte 4067
            // and the first four bytes are never touched.
            const int start = 4 + static_cast<int>(seed % 4000);
            for (int i = start; i < start + 64 && i < damaged.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                // The high byte of each new seed becomes the damaged byte.
                damaged[i] = static_cast<char>(seed >> 24);
            }
            // Keeps the source's extension; each round overwrites the same damaged file.
            const QString path = dir_.filePath(QStringLiteral("damaged.") + QString(name).section('.', -1));
            ASSERT_TRUE(writeFile(path, damaged));
            TAudioInformation info;
            info.ReadTags(path);
            // Both outputs receive all 100 writes, so harm from any single round shows up in the
            // durations checked at the end.
            info.WriteTags(wav);
            info.WriteTags(mp3);
        }
    }
    EXPECT_NEAR(probedSeconds(wav), wavDuration, 0.001);
    EXPECT_NEAR(probedSeconds(mp3), mp3Duration, 0.001);
}

} // namespace

// ---------------------------------------------------------------------------
// Tags that go in as the writer stores its output.

namespace tagonstore {

// One second of a quiet tone through a writer made with the tag component.
bool writeOutput(components::IAudioFile &writer, const QString &path)
{
    writer.CreateFile(path, 0);
    writer.SetInputFormat(44100, 2);
    components::SampleBlock block;
    block.channels = 2;
    // Interleaved stereo: 2 × 44100 samples make one second at 44100 Hz.
    block.samples.assign(2 * 44100, 0.25f);
    writer.WriteBlock(block);
    writer.CloseFile();
    // Zero is taken as success; any other error code fails the write.
    return writer.ErrorCode() == 0;
}

} // namespace tagonstore

class TagOnStore : public TagsTest, public ::testing::WithParamInterface<const char *> {};

// Named by TagOnStore, the output is stored tagged and WriteTags has nothing
// left to do; any other output of the same writer is stored untouched.
TEST_P(TagOnStore, OnlyTheNamedOutputIsStoredTagged)
{
    TAudioInformation info;
    // The writer is made with the info object, so it can see which output was named through
    // TagOnStore.
    const auto writer = components::createAudioFile(&info);
    info.ReadTags(testMedia("cbr.mp3"));
    const QString named = dir_.filePath(QStringLiteral("named.") + GetParam());
    const QString other = dir_.filePath(QStringLiteral("other.") + GetParam());

    // Must come before the writer stores this output; only the path named here is stored tagged.
    info.TagOnStore(named);
    ASSERT_TRUE(tagonstore::writeOutput(*writer, named));
    // A snapshot of the file's identity: if WriteTags replaced the file, the identity would
    // differ.
    const platform::FileIdentity stored = platform::fileIdentity(named);
    info.WriteTags(named);
    EXPECT_EQ(platform::fileIdentity(named), stored) << "WriteTags rewrote an output stored tagged";
    expectSameTags(tagsOf(named), info.tags());
    // One second of tone, within the tolerance allowed for the output's own framing.
    EXPECT_NEAR(probedSeconds(named), 1.0, 0.06);

    ASSERT_TRUE(tagonstore::writeOutput(*writer, other));
    // The same writer, a path that was not named: the output carries no title.
    EXPECT_TRUE(probe(other)[QStringLiteral("TAG:title")].isEmpty());
    // No *.part file may remain from either store.
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Outputs, TagOnStore, ::testing::Values("wav", "mp3"));

// TagLib's edits on an open file: the bytes after the edit move, in chunks
// smaller than the file, and the result is what one in-memory edit gives.
struct StreamEdit {
    const char *name;
    // Size of the file before the edit.
    qint64 fileBytes;
    // Byte offset where the edit begins.
    unsigned long start;
    // How many bytes from start the inserted data replaces.
    unsigned long replace;
    // How many bytes are inserted; zero turns the edit into a pure removal.
    int insertBytes;
};

class OpenFileStreamEdits : public ::testing::TestWithParam<StreamEdit> {};

TEST_P(OpenFileStreamEdits, MatchTheSameEditInMemory)
{
    const StreamEdit &c = GetParam();
    // The pattern i*7 + i/251 keeps neighbouring bytes distinct and shifts every 251 bytes, so any
    // misplaced chunk would compare unequal.
    QByteArray expected(int(c.fileBytes), Qt::Uninitialized);
    for (int i = 0; i < expected.size(); ++i)
        expected[i] = char(i * 7 + i / 251);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("edit.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(expected), expected.size());

    const QByteArray inserted(c.insertBytes, 'T');
    // The stream edits the open QFile in place; file stays open and is read back afterwards.
    components::OpenFileStream stream(file);
    stream.insert(TagLib::ByteVector(inserted.constData(), unsigned(inserted.size())), c.start, c.replace);
    // QByteArray::replace performs the same edit in memory as the reference result.
    expected.replace(qsizetype(c.start), qsizetype(c.replace), inserted);

    EXPECT_FALSE(stream.failed());
    // The stream's reported length must follow the edit, growing or shrinking with it.
    EXPECT_EQ(stream.length(), long(expected.size()));
    ASSERT_TRUE(file.seek(0));
    // Compares the whole file, not only the edited region, since moved bytes may land anywhere
    // after it.
    EXPECT_TRUE(file.readAll() == expected);
}

// The small cases cover growing, shrinking, equal-size, append-at-end and pure removal; 2621447
// bytes is 2.5 MiB plus 7, so the large files end off any round boundary.
INSTANTIATE_TEST_SUITE_P(
    Edits, OpenFileStreamEdits,
    ::testing::Values(StreamEdit{"GrowAtTheStart", 1000, 0, 10, 128}, StreamEdit{"ShrinkAtTheStart", 1000, 0, 128, 10},
                      StreamEdit{"SameSize", 1000, 4, 4, 4}, StreamEdit{"AppendAtTheEnd", 1000, 1000, 0, 300},
                      StreamEdit{"RemoveInTheMiddle", 1000, 200, 300, 0},
                      StreamEdit{"GrowAFileOfSeveralChunks", 2621447, 0, 128, 4096},
                      StreamEdit{"ShrinkAFileOfSeveralChunks", 2621447, 10, 4096, 3}),
    [](const auto &info) { return std::string(info.param.name); });
