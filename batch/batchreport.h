#pragma once
#include "engine/ijobhost.h"
#include "engine/jobkind.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The --report document: every file named on the command line, in that
// order, with how it ended, and the counts.
struct ReportFile {
    enum class State { Finished, Failed, Stopped, Skipped, NotConverted };

    QString source;
    QString output; // empty for a file that was never listed
    State state;
    QString reason; // why it failed, was skipped or not converted
    double seconds;
    std::optional<IJobHost::LoudnessReport> loudness; // what loudness mode measured
};

QByteArray reportJson(engine::JobKind kind, const std::vector<ReportFile> &files);

// Written whole or not at all. Empty on success, else what went wrong.
QString writeReport(const QString &path, const QByteArray &document);
