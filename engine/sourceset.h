#pragma once
#include "platform/fileidentity.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace engine {

// The files a batch reads, known by what they are rather than by their names,
// so that no output or report can be written over one of them: not through a
// link, not as a hard link of it, not by another spelling of its path.
class SourceSet {
public:
    explicit SourceSet(const QStringList &paths);
    // The path, or whatever it points to, is one of the sources.
    bool reaches(const QString &path) const;

private:
    struct Source {
        platform::FileIdentity identity;
        QString canonical; // where identities are not known
    };
    std::vector<Source> sources_;
};

} // namespace engine
