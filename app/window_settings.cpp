/*
 * Each setter stores its part through one compare-then-assign helper, so Changed goes out only
 * once the new value is held.
 */
#include "app/window_settings.h"

namespace {

// Replaces `held` with `value`; true where they differed.
template <typename Value>
bool Replace(Value& held, const Value& value)
{
    if (held == value)
        return false;
    held = value;
    return true;
}

}  // namespace

void WindowSettings::SetListFilePath(const QString& path)
{
    if (Replace(listFilePath_, path))
        emit Changed();
}

void WindowSettings::SetFields(const OverlayFields& fields)
{
    if (Replace(fields_, fields))
        emit Changed();
}

void WindowSettings::SetPosition(QPoint offset)
{
    // Starting from the held fields keeps the rest of the look; one SetFields call means one
    // Changed at most.
    OverlayFields fields = fields_;
    fields.posXText = QString::number(offset.x());
    fields.posYText = QString::number(offset.y());
    SetFields(fields);
}

void WindowSettings::SetOutput(const OutputOptions& output)
{
    if (Replace(output_, output))
        emit Changed();
}
