/*
 * The to-MP3 job reads its normalize switch once at job start and sets up the encoder with a mode
 * default of 1 and no flag. It refuses a format the writer cannot encode before any output is
 * created.
 */
#include "engine/threadwavtomp3.h"

#include "engine/mp3encoder.h"
#include "settings/inifile.h"

namespace {

// Stereo unless the file says otherwise; the encoder's flag left alone.
constexpr Mp3EncoderSetup ToMp3Encoder = [] {
    Mp3EncoderSetup setup{};
    setup.modeDefault = 1;
    setup.setEncoderFlag = false;
    return setup;
}();

} // namespace

TThreadWavtoMp3::TThreadWavtoMp3(const JobContext &context, QObject *parent)
    : JobWorker(context, engine::JobKind::ToMp3, parent)
{
}

void TThreadWavtoMp3::loadJobSettings(settings::TIniFile &ini)
{
    normalize_ = ini.read(settings::key::Mp3Normalize);
}

JobWorker::OutputStep TThreadWavtoMp3::outputStep(settings::TIniFile &ini, RowSession &files,
                                                  const QString &outputPath)
{
    components::IAudioFile &writer = *context().writer;
    configureMp3Encoder(writer, ini, ToMp3Encoder);
    // The encoder's own values, not the settings file's.
    const int mode = writer.GetMp3Encoder()->GetEncoderMode();
    const int bitrate = writer.GetMp3Encoder()->GetEncoderBitrate();
    const int sampleRate = writer.GetMp3Encoder()->GetEncoderSampleRate();
    // An unsupported combination of rate, bit rate and mode ends the whole batch, not just this
    // row, and no output file is created.
    if (!writer.IsMp3FormatSupported(sampleRate, bitrate, mode))
        return {OutputStep::EndBatch, showFailure(QStringLiteral("Not support this MP3 format"), QStringLiteral("ERROR"))};
    return createOutput(files, outputPath);
}

bool TThreadWavtoMp3::normalizeThisBlock(settings::TIniFile &)
{
    // This is the value loaded at job start, so a setting saved mid-batch does not reach this job.
    return normalize_;
}
