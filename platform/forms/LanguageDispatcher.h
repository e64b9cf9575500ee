#pragma once

#include <QObject>
#include <QStringList>

namespace pendrec::forms {

// Interface languages of the library's windows.
enum Language : int { Portuguese = 1, Spanish = 2, English = 3 };

// Holds the active interface language; every window's translator follows the main dispatcher
// through languageChanged(). Languages are numbered from 1 in the order of languages().
class LanguageDispatcher : public QObject {
    Q_OBJECT
public:
    explicit LanguageDispatcher(QObject* parent = nullptr);

    // The process's main dispatcher (the data module's siLangDispatcher_Main). It outlives
    // every window, so translators may connect to it at any time.
    static LanguageDispatcher& main();

    QStringList languages() const { return languages_; } // "Portuguese", "Spanish", "English"
    int activeLanguage() const { return active_; }
    // Out-of-range values select language 1. Emits languageChanged() when it changes.
    void setActiveLanguage(int language);

signals:
    void languageChanged(int language);

private:
    QStringList languages_;
    int active_ = Portuguese;
};

} // namespace pendrec::forms
