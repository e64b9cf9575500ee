/*
 * Keeps a list of texts per component property and language, and writes the texts of one language
 * into the window's components. The constructor subscribes to the dispatcher, and each language
 * change runs the apply that takes a language number. Construction itself applies nothing, so
 * items are added first and the parameterless apply is called once for the language already
 * active. Components are looked up by name on each pass, so those created after add are still
 * found.
 */
#include "platform/forms/Translator.h"

#include "platform/forms/LanguageDispatcher.h"
#include "platform/forms/QtTranslations.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace pendrec::forms {

Translator::Translator(QWidget* window, LanguageDispatcher* dispatcher)
    : QObject(window), window_(window),
      dispatcher_(dispatcher ? dispatcher : &LanguageDispatcher::main()) {
    setObjectName(QStringLiteral("siLang"));
    // Qt's own dialogs of the window speak its language too.
    if (dispatcher_ == &LanguageDispatcher::main())
        QtTranslations::follow();
    // With this object as the connection's context, Qt drops the connection when the translator is
    // destroyed, so the lambda cannot run on a dead object.
    connect(dispatcher_, &LanguageDispatcher::languageChanged, this,
            [this](int language) { apply(language); });
}

void Translator::add(const QString& objectName, const QString& property, const QStringList& texts) {
    items_.push_back(Item{objectName, property, texts});
}

void Translator::apply() {
    // The guarded pointer turns null once the dispatcher is gone, and language 1 is then used.
    apply(dispatcher_ ? dispatcher_->activeLanguage() : 1);
}

// Names and properties are compared exactly here, whereas apply ignores the case of "caption" and
// "hint".
QString Translator::text(const QString& objectName, const QString& property, int language) const {
    for (const Item& item : items_)
        if (item.objectName == objectName && item.property == property && language >= 1 &&
            language <= item.texts.size())
            return item.texts.at(language - 1);
    return QString();
}

void Translator::apply(int language) {
    language_ = language;
    if (!window_)
        return;
    for (const Item& item : items_) {
        // An item with no text in this language leaves its component showing what it showed
        // before.
        if (language < 1 || language > item.texts.size())
            continue;
        const QString& t = item.texts.at(language - 1);
        QObject* target = item.objectName.isEmpty() ? static_cast<QObject*>(window_.data())
                                                    : window_->findChild<QObject*>(item.objectName);
        if (!target)
            continue;
        const bool caption =
            item.property.compare(QLatin1String("caption"), Qt::CaseInsensitive) == 0;
        const bool hint = item.property.compare(QLatin1String("hint"), Qt::CaseInsensitive) == 0;
        if (target == window_ && caption) {
            window_->setWindowTitle(t);
        } else if (caption) {
            if (auto* b = qobject_cast<QAbstractButton*>(target))
                b->setText(t);
            else if (auto* l = qobject_cast<QLabel*>(target))
                l->setText(t);
            else if (auto* g = qobject_cast<QGroupBox*>(target))
                g->setTitle(t);
            else if (auto* a = qobject_cast<QAction*>(target))
                a->setText(t);
            else
                target->setProperty("text", t);
        } else if (hint) {
            if (auto* w = qobject_cast<QWidget*>(target))
                w->setToolTip(t);
            else if (auto* a = qobject_cast<QAction*>(target))
                a->setToolTip(t);
        } else {
            target->setProperty(item.property.toUtf8().constData(), t);
        }
    }
}

} // namespace pendrec::forms
