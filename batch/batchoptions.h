#pragma once
#include "engine/jobkind.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command line of sonvera-batch.
struct BatchOptions {
    enum class Answer { Ask, Yes, No };

    engine::JobKind jobKind = engine::JobKind::None;
    QString settingsFile; // empty: the user's settings file
    Answer answer = Answer::Ask;
    bool openFolder = false;
    QString reportFile; // empty: no report
    // Either one: loudness mode for this run; the other value from the settings file.
    std::optional<double> loudnessTarget; // LUFS
    std::optional<double> truePeakCeiling; // dBTP
    QStringList files;
};

// Empty with *error set on a usage error.
std::optional<BatchOptions> parseBatchArguments(const QStringList &arguments, QString *error);
QString batchUsage();
