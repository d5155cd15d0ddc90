#include "engine/threadmp3towav.h"

#include "settings/inifile.h"

namespace {

const QString CdQuality = QString::fromLatin1(settings::key::WavFormat.fallback);

} // namespace

TThreadMp3toWav::TThreadMp3toWav(const JobContext &context, QObject *parent)
    : JobWorker(context, engine::JobKind::ToWav, parent)
{
}

void TThreadMp3toWav::formatStep(settings::TIniFile &ini)
{
    components::IAudioFile &reader = *context().reader;
    if (ini.read(settings::key::WavFormat) == CdQuality)
        context().writer->SetWaveFormat(44100, 2, 16);
    else
        context().writer->SetWaveFormat(reader.OutFrequency(), reader.OutChannels(), 16);
}

JobWorker::OutputStep TThreadMp3toWav::outputStep(settings::TIniFile &, RowSession &files, const QString &outputPath)
{
    return createOutput(files, outputPath);
}

// Read for every block, so a setting saved mid-file applies from the next block.
// Here a missing value means off, unlike the per-file format read above.
bool TThreadMp3toWav::normalizeThisBlock(settings::TIniFile &ini)
{
    namespace key = settings::key;
    return ini.read(key::WavNormalize) == QLatin1String("yes") || ini.read(key::WavFormat, QString()) == CdQuality;
}
