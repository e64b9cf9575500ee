#include "platform/forms/QtTranslations.h"

#include "platform/forms/LanguageDispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace pendrec::forms {

namespace {

void installCatalogue(int language) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    static QPointer<QTranslator> installed;
    static int installedLanguage = 0;
    if (installed && installedLanguage == language)
        return;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    installedLanguage = language;
    if (language == English)
        return;
    auto* translator = new QTranslator(app);
    // "qt_pt_BR.qm" gathers the catalogues of Qt's modules (qtbase_pt_BR.qm, ...).
    if (translator->load(QtTranslations::localeOf(language), QStringLiteral("qt"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
}

} // namespace

void QtTranslations::follow() {
    LanguageDispatcher& dispatcher = LanguageDispatcher::main();
    static const bool following = [&dispatcher] {
        // The dispatcher is the connection's context: it lives as long as the library's code
        // does. The application (the host's, maybe) may outlive an unloaded library, and would
        // then destroy a slot whose code is gone.
        QObject::connect(&dispatcher, &LanguageDispatcher::languageChanged, &dispatcher,
                         [](int language) { installCatalogue(language); });
        return true;
    }();
    Q_UNUSED(following);
    installCatalogue(dispatcher.activeLanguage());
}

QLocale QtTranslations::localeOf(int language) {
    switch (language) {
    case Spanish:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    case English:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    default:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

} // namespace pendrec::forms
