#pragma once
#include "components/audio/iaudiofile.h"
#include "components/audio/sampleblock.h"

#include <QString>
#include <memory>

namespace components {

class IAudioInformation;

// Writes 16-bit WAV or MP3 (LAME) files from 1 to 8 input channels. Output
// goes to a temporary file in the same folder that close() renames over the
// output path, with the tags put in just before.
class AudioWriter {
public:
    // tags: the tag component whose tags the outputs take as they are stored; may be null.
    explicit AudioWriter(IAudioInformation *tags = nullptr);
    ~AudioWriter();

    void setWaveFormat(int sampleRate, int channels, int bits);
    bool create(const QString &fileName);
    bool setInputFormat(int sampleRate, int channels);
    bool write(const SampleBlock &block);
    // The block's channels as the file being written holds them; false,
    // the block as it was, when they cannot be mixed so.
    bool mixAsWritten(SampleBlock &block) const;
    // Finishes the file, tags it and stores it; true when it was stored.
    // Nothing open: true.
    bool close();
    // Drops the file unstored: whatever stood under its name stays as it was.
    void abandon();
    bool isOpen() const;
    // Why the latest create, write or close failed; empty when no reason is known.
    const QString &failure() const;

    IAudioFileMp3Encoder *encoder();
    bool isMp3FormatSupported(int sampleRate, int bitrate, int mode) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace components
