#pragma once

// Glyphane keeps nothing between two starts, but Qt's own dialogs do, in a settings
// file of theirs (QtProject.conf in the user's configuration folder): the file
// dialog its history and last folder, the colour dialog its custom colours. This
// points that file to a place where it can be neither read nor created. Must run
// before the first of those dialogs is made; affects the whole process.
void DiscardQtSettings();
