/*
 * Keeps each source's file identity and canonical path, and counts a queried path as a source when
 * either one matches.
 */
#include "engine/sourceset.h"

#include <QFileInfo>
#include <algorithm>

namespace engine {

SourceSet::SourceSet(const QStringList &paths)
{
    sources_.reserve(std::size_t(paths.size()));
    for (const QString &path : paths)
        sources_.push_back({platform::fileIdentity(path), QFileInfo(path).canonicalFilePath()});
}

bool SourceSet::reaches(const QString &path) const
{
    const platform::FileIdentity identity = platform::fileIdentity(path);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return std::any_of(sources_.begin(), sources_.end(), [&](const Source &source) {
        // canonicalFilePath is empty for a missing file, and the emptiness test keeps two missing
        // paths from matching each other.
        return platform::isSameFile(identity, source.identity)
               || (!canonical.isEmpty() && canonical == source.canonical);
    });
}

} // namespace engine
