#pragma once

#include <QFont>

// The font of Glyphane's dialogs, which their dialog units follow: Arial (on Linux
// its metric twin Liberation Sans, as fontconfig resolves it) at the desktop's
// default size. The template's boxes were sized for the Windows dialog font, whose
// letters, spaces and punctuation keep Arial's proportions; the usual Linux default
// (DejaVu Sans) has wider spaces and punctuation, which would cut the short labels.
QFont DialogFont();
