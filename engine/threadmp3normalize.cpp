/*
 * The normalize job sets up the MP3 encoder with the normalize-job mode default and the encoder
 * flag set, creates the output, and normalises every block.
 */
#include "engine/threadmp3normalize.h"

#include "engine/mp3encoder.h"
#include "settings/keys.h"

namespace {

// Joint stereo unless the file says otherwise, and the encoder's flag set.
constexpr Mp3EncoderSetup NormalizeEncoder = [] {
    Mp3EncoderSetup setup{};
    setup.modeDefault = settings::key::Mp3NormalizeJobMode;
    setup.setEncoderFlag = true;
    return setup;
}();

} // namespace

TThreadMP3Normalize::TThreadMP3Normalize(const JobContext &context, QObject *parent)
    : JobWorker(context, engine::JobKind::Normalize, parent)
{
}

JobWorker::OutputStep TThreadMP3Normalize::outputStep(settings::TIniFile &ini, RowSession &files,
                                                     const QString &outputPath)
{
    configureMp3Encoder(*context().writer, ini, NormalizeEncoder);
    return createOutput(files, outputPath);
}

bool TThreadMP3Normalize::normalizeThisBlock(settings::TIniFile &)
{
    // This is unconditional, so this job reads nothing from the settings file per block.
    return true;
}
