#pragma once

#include "cli/batch_options.h"

#include <QString>
#include <QStringList>

// The option as --help names it: "-x TEXTE", "-j, --jobs N", "--shadow".
QString HelpName(const BatchOption& option);

// The ways to run glyphane-batch, each on one line, made from its options:
// "glyphane-batch [-x TEXTE] ... FICHIER_LISTE", then the run over named images.
QStringList BatchSynopsis();

// The text of --help: the synopsis, what the program does, and each option in
// the order of BatchOptionRows() with its help, wrapped to the terminal's 80
// columns.
QString BatchUsage();
