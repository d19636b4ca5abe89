#include "app/digit_key_filter.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

// Only what QLineEdit would insert counts as typing: printable text without Ctrl,
// Alt or Meta. Editing keys and shortcuts (Backspace, Ctrl+V, Ctrl+A…) keep working.
bool TypesForbiddenCharacter(const QKeyEvent& key, bool pointAllowed)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint();
    });
    const bool digitsOnly = std::all_of(text.begin(), text.end(), [&](QChar c) {
        return (c >= u'0' && c <= u'9') || (pointAllowed && c == u'.');
    });
    return printable && !digitsOnly;
}

}  // namespace

bool DigitKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && TypesForbiddenCharacter(*static_cast<QKeyEvent*>(event), pointAllowed_)) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}
