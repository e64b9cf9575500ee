#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace pendrec::forms {

class LanguageDispatcher;

// A window's translation component: texts keyed by item (a component's objectName and a
// property, "caption" or "hint"), one per language (1-based, like the dispatcher). It follows a
// dispatcher and applies the active language's texts to the window's components.
// Item "" (empty objectName) with "caption" is the window's own title.
class Translator : public QObject {
    Q_OBJECT
public:
    // Follows `dispatcher` (the main one by default) and applies on every language change.
    explicit Translator(QWidget* window, LanguageDispatcher* dispatcher = nullptr);

    // Adds an item; texts[i] is the text in language i + 1.
    void add(const QString& objectName, const QString& property, const QStringList& texts);
    // Applies the dispatcher's active language now.
    void apply();
    void apply(int language);
    int language() const { return language_; }
    // The text of an item in the given language (empty when absent).
    QString text(const QString& objectName, const QString& property, int language) const;

private:
    struct Item {
        QString objectName;
        QString property;
        QStringList texts;
    };
    QPointer<QWidget> window_;
    QPointer<LanguageDispatcher> dispatcher_;
    std::vector<Item> items_;
    int language_ = 1;
};

} // namespace pendrec::forms
