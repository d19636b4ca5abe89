#include "image/jpeg_errors.h"

#include "image/decode_stop.h"

#include <jerror.h>

namespace {

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(static_cast<JpegErrors*>(info->err)->jump, 1);
}

// The warnings libjpeg gives where the data it decodes ends early or is corrupt,
// and it goes on with that part of the picture made up (grey, or the last colour
// repeated). Others leave the picture whole: bytes to skip between markers, an
// unusual JFIF version, a scan's parameters out of the common order.
bool TellsOfDamage(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

// Level -1 is a warning, the others are traces; the engine prints nothing.
void OnMessage(j_common_ptr info, int level)
{
    auto* errors = static_cast<JpegErrors*>(info->err);
    if (level < 0 && TellsOfDamage(errors->msg_code))
        errors->damaged = true;
}

} // namespace

jpeg_error_mgr* UseJpegErrors(JpegErrors& errors)
{
    jpeg_error_mgr* manager = jpeg_std_error(&errors);
    errors.error_exit = OnError;
    errors.emit_message = OnMessage;
    return manager;
}

// libjpeg calls it now and then as it reads a progressive file's scans, before the
// first row comes out, at each row after, and at each row of coefficients it reads
// or writes.
void GiveUpOnceStopped(j_common_ptr info)
{
    if (DecodeStopped())
        std::longjmp(static_cast<JpegErrors*>(info->err)->jump, 1);
}

void GiveUpOnceStoppedOrDamaged(j_common_ptr info)
{
    if (static_cast<JpegErrors*>(info->err)->damaged)
        std::longjmp(static_cast<JpegErrors*>(info->err)->jump, 1);
    GiveUpOnceStopped(info);
}
