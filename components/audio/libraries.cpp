/*
 * Lists each audio library with the version and licence of the linked build: FFmpeg and LAME
 * report theirs at run time, TagLib's version comes from its compile-time macros, and libebur128's
 * from its own version call.
 */
#include "components/audio/libraries.h"

#include <ebur128.h>
#include <lame/lame.h>
#include <taglib/taglib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

namespace components {

std::vector<Library> audioLibraries()
{
    int major = 0, minor = 0, patch = 0;
    ebur128_get_version(&major, &minor, &patch);
    // The LAME, TagLib and libebur128 licences are fixed strings here; only FFmpeg states its own.
    return {
        {QStringLiteral("FFmpeg"), QString::fromUtf8(av_version_info()), QString::fromUtf8(avcodec_license())},
        {QStringLiteral("LAME"), QString::fromUtf8(get_lame_version()), QStringLiteral("LGPL version 2 or later")},
        {QStringLiteral("TagLib"),
         QStringLiteral("%1.%2.%3").arg(TAGLIB_MAJOR_VERSION).arg(TAGLIB_MINOR_VERSION).arg(TAGLIB_PATCH_VERSION),
         QStringLiteral("LGPL version 2.1 or MPL version 1.1")},
        {QStringLiteral("libebur128"), QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch),
         QStringLiteral("MIT")},
    };
}

} // namespace components
