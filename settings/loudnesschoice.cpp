/*
 * Converts between a LoudnessChoice and the three text keys of a settings section, checking each
 * number against the limits LoudnessChoice declares. A read falls back to the key's own default
 * text.
 */
#include "settings/loudnesschoice.h"

#include "settings/inifile.h"

#include <cmath>

namespace settings {

double decibelsFrom(const QString &text, double minimum, double maximum, double fallback)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // NaN and infinity are rejected along with out-of-range values.
    return ok && std::isfinite(value) && value >= minimum && value <= maximum ? value : fallback;
}

LoudnessChoice readLoudnessChoice(const TIniFile &ini, const LoudnessKeys &keys)
{
    LoudnessChoice choice;
    choice.loudness = ini.read(keys.mode).compare(QLatin1String(LoudnessMode), Qt::CaseInsensitive) == 0;
    // The fallbacks come from the keys' default text, so "-18" gives -18.
    const double target = QString::fromLatin1(keys.target.fallback).toDouble();
    const double ceiling = QString::fromLatin1(keys.ceiling.fallback).toDouble();
    choice.target = decibelsFrom(ini.read(keys.target), LoudnessChoice::MinTarget, LoudnessChoice::MaxTarget, target);
    choice.ceiling =
        decibelsFrom(ini.read(keys.ceiling), LoudnessChoice::MinCeiling, LoudnessChoice::MaxCeiling, ceiling);
    return choice;
}

void writeLoudnessChoice(TIniFile &ini, const LoudnessKeys &keys, const LoudnessChoice &choice)
{
    ini.write(keys.mode, QString::fromLatin1(choice.loudness ? LoudnessMode : BlockPeakMode));
    // Four significant digits write -18.5 as "-18.5" and -1 as "-1"; each of the three writes
    // replaces the whole file.
    ini.write(keys.target, QString::number(choice.target, 'g', 4));
    ini.write(keys.ceiling, QString::number(choice.ceiling, 'g', 4));
}

} // namespace settings
