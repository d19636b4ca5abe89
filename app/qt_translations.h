#pragma once

class QCoreApplication;

// Makes Qt's own texts (the file and colour dialogs, the edit fields' context
// menus, the standard buttons) French, as every text of this program is, whatever
// the desktop's language. The translations come from Debian's Qt translations
// package; without them Qt's texts stay English. False if they could not be loaded.
bool LoadQtFrenchTranslations(QCoreApplication& application);
