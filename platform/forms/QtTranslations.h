#pragma once

#include <QLocale>

namespace pendrec::forms {

// Qt's own texts in the interface language: the print and file dialogs, the standard buttons
// and the calendar's month and day names follow the language dispatcher, as the windows' own
// texts do. Qt's translation catalogue of the language (Debian's qt6-translations-l10n) is
// installed in the application; English, Qt's own language, needs none.
class QtTranslations {
public:
    // Follows the main dispatcher from now on (once per process) and applies its language now;
    // without an application object yet, the next call applies it.
    static void follow();
    // The locale of an interface language (1 Portuguese of Brazil, 2 Spanish, 3 English).
    static QLocale localeOf(int language);
};

} // namespace pendrec::forms
