#pragma once

#include "glyphane/failure_reason.h"

#include <QString>

// What the system said when a file could not be opened or written, in the user's
// terms (FailureReason). Only the platform's own code knows the system's error
// numbers; the rest of the program sees these reasons.

// The system's words for its error number `error`: in French where the system has
// French messages (the program's every text is French), else in its locale's.
QString SystemErrorText(int error);

// Why a file could not be made, written or named, from its error number: a full
// disc, access refused, a missing folder, a name too long, or the system's words.
FailureReason WriteFailure(int error);

// Why an existing file could not be opened to read, from its error number:
// missing, access refused, or the system's words.
FailureReason OpenToReadFailure(int error);

// Why a file that opened could not be read to its end, from its error number: the
// system's words (« Erreur d'entrée/sortie »).
FailureReason ReadFailure(int error);
