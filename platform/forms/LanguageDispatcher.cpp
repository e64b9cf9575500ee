/*
 * Keeps the active language number and signals it only when it really changes.
 */
#include "platform/forms/LanguageDispatcher.h"

namespace pendrec::forms {

LanguageDispatcher::LanguageDispatcher(QObject* parent)
    : QObject(parent), languages_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                                  QStringLiteral("English")} {}

LanguageDispatcher& LanguageDispatcher::main() {
    // Never freed: windows that outlive the data module may still follow it.
    static LanguageDispatcher* dispatcher = [] {
        auto* d = new LanguageDispatcher();
        d->setObjectName(QStringLiteral("siLangDispatcher_Main"));
        return d;
    }();
    return *dispatcher;
}

void LanguageDispatcher::setActiveLanguage(int language) {
    // With three languages, 0 or 4 becomes 1 before the comparison, so it emits nothing if
    // Portuguese is already active.
    if (language < 1 || language > languages_.size())
        language = Portuguese;
    if (language == active_)
        return;
    // Stored before the signal, so slots reading activeLanguage() get the new value.
    active_ = language;
    emit languageChanged(language);
}

} // namespace pendrec::forms
