/*
 * Turns the sonvera-batch command line into a BatchOptions. The first argument picks the job, and
 * the rest are options or files in any order, with "--" making every later argument a file. Each
 * option that takes a value consumes the argument after it, and decibel values are checked against
 * the LoudnessChoice ranges. The first usage error stops the parse, giving no options and one line
 * in *error. batchUsage gives the help text that those errors point to.
 */
#include "batch/batchoptions.h"

#include "settings/loudnesschoice.h"

#include <cmath>

namespace {

// Only these exact lowercase words match. Anything else gives None, which the parser reports as an
// unknown command.
engine::JobKind jobKindOf(const QString &command)
{
    if (command == QLatin1String("towav"))
        return engine::JobKind::ToWav;
    if (command == QLatin1String("tomp3"))
        return engine::JobKind::ToMp3;
    if (command == QLatin1String("normalize"))
        return engine::JobKind::Normalize;
    return engine::JobKind::None;
}

bool setAnswer(BatchOptions &options, BatchOptions::Answer answer, QString *error)
{
    // Giving the same answer twice passes, and only the other answer after one is an error. For
    // example, "--yes --yes" leaves Yes, while "--yes --no" fails.
    if (options.answer != BatchOptions::Answer::Ask && options.answer != answer) {
        *error = QStringLiteral("--yes and --no exclude each other");
        return false;
    }
    options.answer = answer;
    return true;
}

// The number after an option, within its range.
bool takeDecibels(const QStringList &arguments, int *i, double minimum, double maximum, std::optional<double> *value,
                  QString *error)
{
    const QString option = arguments.at(*i);
    // Moves *i onto the value, so the caller's loop resumes after it. Reaching the end of the list
    // means the option was given last, with no value.
    if (++*i == arguments.size()) {
        *error = option + QStringLiteral(" needs a value");
        return false;
    }
    // NaN is the fallback because no real decibel value can be mistaken for it, and isnan tells a
    // rejected argument apart from any accepted number.
    const double nan = std::nan("");
    const double number = settings::decibelsFrom(arguments.at(*i), minimum, maximum, nan);
    if (std::isnan(number)) {
        *error = QStringLiteral("%1 takes a number from %2 to %3, not %4")
                     .arg(option).arg(minimum).arg(maximum).arg(arguments.at(*i));
        return false;
    }
    *value = number;
    return true;
}

} // namespace

QString batchUsage()
{
    return QStringLiteral(
        "usage: sonvera-batch towav|tomp3|normalize [--settings FILE] [--yes|--no] [--open] [--report FILE]\n"
        "                     [--loudness LUFS] [--true-peak DBTP] FILE...\n"
        "       sonvera-batch --help | --version\n"
        "  towav      MP3, OGG or WMA files to 16-bit WAV files\n"
        "  tomp3      WAV files to MP3 files\n"
        "  normalize  MP3 files to normalised _NOM.mp3 files\n"
        "  --settings FILE  read the settings from FILE instead of the user's settings file\n"
        "  --yes, --no      answer every question so (default: ask on a terminal, else No)\n"
        "  --open           open the output folder at the end\n"
        "  --report FILE    write how every file ended to FILE, as JSON\n"
        "  --loudness LUFS  normalise each file by one gain to this loudness (-40 to -5)\n"
        "  --true-peak DBTP ... keeping its true peak at or below this (-9 to 0)\n"
        "                   either one selects loudness mode for this run and switches normalization on;\n"
        "                   the settings file is not changed\n"
        "exit status: 0 every file finished, 1 a file failed or was skipped, 2 usage error,\n"
        "             128+N stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP)\n");
}

std::optional<BatchOptions> parseBatchArguments(const QStringList &arguments, QString *error)
{
    BatchOptions options;
    if (arguments.isEmpty()) {
        *error = QStringLiteral("no command given");
        return std::nullopt;
    }
    options.jobKind = jobKindOf(arguments.first());
    if (options.jobKind == engine::JobKind::None) {
        *error = QStringLiteral("unknown command: ") + arguments.first();
        return std::nullopt;
    }
    bool filesOnly = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Anything not starting with "--" is a file, so "-h" or a lone "-" is taken as a file
        // name. After "--", even names that start with "--" are files.
        if (filesOnly || !arg.startsWith(QLatin1String("--"))) {
            options.files << arg;
        } else if (arg == QLatin1String("--")) {
            filesOnly = true;
        } else if (arg == QLatin1String("--settings")) {
            // Steps onto the file name. If "--settings" came last, there is none.
            if (++i == arguments.size()) {
                *error = QStringLiteral("--settings needs a file");
                return std::nullopt;
            }
            options.settingsFile = arguments.at(i);
        } else if (arg == QLatin1String("--report")) {
            // The same value handling as for --settings.
            if (++i == arguments.size()) {
                *error = QStringLiteral("--report needs a file");
                return std::nullopt;
            }
            options.reportFile = arguments.at(i);
        } else if (arg == QLatin1String("--yes") || arg == QLatin1String("--no")) {
            // A repeated option or a conflict is settled by setAnswer, so the answer from the
            // first flag stays in force.
            if (!setAnswer(options, arg == QLatin1String("--yes") ? BatchOptions::Answer::Yes : BatchOptions::Answer::No, error))
                return std::nullopt;
        } else if (arg == QLatin1String("--loudness")) {
            // A repeated --loudness or --true-peak keeps the last value, since each call
            // overwrites the same optional.
            if (!takeDecibels(arguments, &i, settings::LoudnessChoice::MinTarget, settings::LoudnessChoice::MaxTarget,
                              &options.loudnessTarget, error))
                return std::nullopt;
        } else if (arg == QLatin1String("--true-peak")) {
            if (!takeDecibels(arguments, &i, settings::LoudnessChoice::MinCeiling,
                              settings::LoudnessChoice::MaxCeiling, &options.truePeakCeiling, error))
                return std::nullopt;
        } else if (arg == QLatin1String("--open")) {
            options.openFolder = true;
        } else {
            *error = QStringLiteral("unknown option: ") + arg;
            return std::nullopt;
        }
    }
    // This is checked only after the loop, so options may come before or after the files.
    if (options.files.isEmpty()) {
        *error = QStringLiteral("no files given");
        return std::nullopt;
    }
    return options;
}
