#pragma once

#include "glyphane/image_text_pair.h"

#include <QString>
#include <QStringList>

// The pairs of --caption: each image named on the command line, in the order
// given, with the caption, as a list file's lines would give them; « \n » written
// in the caption starts a new line as a line break does (« \\ » is a backslash).
// A path keeps every character the shell passed, spaces and all, which a list's
// line cannot.
PairList CaptionPairs(const QString& caption, const QStringList& images);
