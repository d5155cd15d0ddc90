#pragma once
// Independent checks of audio files with the ffprobe and ffmpeg tools, apart
// from Sonvera's own components; and sources made by ffmpeg.
#include <QMap>
#include <map>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

// ffprobe's view of a file, every value as text: the fields of the first
// audio stream by name ("codec_name", "sample_rate", "channels",
// "channel_layout", "bits_per_sample", "bit_rate"), the file's "duration", its tags as
// "TAG:<name>" ("TAG:title"), and "attached_pic" = "1" when it carries a
// picture. Empty when ffprobe cannot read it.
QMap<QString, QString> probe(const QString &path);
// The file's duration in seconds; -1 when unknown.
double probedSeconds(const QString &path);
// Seconds of audio ffmpeg decodes from the file, whatever its header says;
// -1 when none.
double decodedSeconds(const QString &path);

// The file decoded by ffmpeg to interleaved 16-bit samples.
struct Decoded {
    bool ok = false;
    int channels = 0;
    std::vector<std::int16_t> samples;
    int frames() const { return channels ? int(samples.size()) / channels : 0; }
    // Largest magnitude of one channel over [fromFrame, fromFrame + count)
    // (to the end by default), as a fraction of full scale.
    double peak(int channel, std::size_t fromFrame = 0, std::size_t count = SIZE_MAX) const;
};
Decoded decode(const QString &path);

// Interleaved float samples of a test medium as the ffmpeg tool decoded it
// when the media were made (test-media/decoded/); empty when not made.
std::vector<float> madeDecode(const QString &name);

// ffmpeg decodes the whole file without one error; a WAV file's RIFF size
// also agrees with its length.
bool decodesToTheEnd(const QString &path);

// What FFmpeg's own ebur128 filter measures: integrated loudness (LUFS) and
// true peak (dBTP); NaN when the tool fails.
struct R128 {
    double integrated;
    double truePeak;
};
R128 measureR128(const QString &path);
// The file's ReplayGain fields as ffprobe reads them ("REPLAYGAIN_TRACK_GAIN" ...).
std::map<QString, QString> probeReplayGain(const QString &path);

// Makes a stereo 16-bit sine WAV of that length and rate.
bool makeSine(const QString &path, int seconds, int rate = 44100);
