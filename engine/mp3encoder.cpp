/*
 * Passes the settings file's MP3 sample rate, mode and bit rate to the writer's encoder in that
 * order, then the optional flag, then a quality chosen by the quick-mode text.
 */
#include "engine/mp3encoder.h"

#include "settings/inifile.h"

namespace {

constexpr int HighQuality = 9;
constexpr int LowQuality = 0;

// Read anew for each comparison, as the encoder's quality calls are made one by one.
bool quickModeIs(const settings::TIniFile &ini, const QString &words)
{
    return ini.read(settings::key::Mp3QuickMode).compare(words, Qt::CaseInsensitive) == 0;
}

} // namespace

void configureMp3Encoder(components::IAudioFile &writer, const settings::TIniFile &ini, const Mp3EncoderSetup &setup)
{
    namespace key = settings::key;
    writer.GetMp3Encoder()->SetEncoderSampleRate(ini.read(key::Mp3SampleRate));
    // The stored mode is one below what the encoder takes: a stored 0, or a missing value with a
    // modeDefault of 0, reaches the encoder as 1.
    writer.GetMp3Encoder()->SetEncoderMode(ini.read(key::Mp3Mode, setup.modeDefault) + 1);
    writer.GetMp3Encoder()->SetEncoderBitrate(ini.read(key::Mp3Bitrate));
    if (setup.setEncoderFlag)
        writer.GetMp3Encoder()->SetEncoderFlag(true);
    if (quickModeIs(ini, QStringLiteral("high quality")))
        writer.GetMp3Encoder()->SetEncoderQuality(HighQuality);
    if (quickModeIs(ini, QStringLiteral("low quality")))
        writer.GetMp3Encoder()->SetEncoderQuality(LowQuality);
}
