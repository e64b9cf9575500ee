#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace pendrec::forms {

// The component suite's localizer: translated texts of the suite's own components (editor
// menus, grid texts) loaded from an INI file, one section per language, in file order.
class Localizer {
public:
    // Reads the file; false when it cannot be read. Replaces what was loaded before.
    bool loadFromFile(const QString& path);
    const QString& fileName() const { return fileName_; }
    QStringList languages() const { return languages_; }

    // Index into languages() (from 0); -1 when none.
    int languageIndex() const { return languageIndex_; }
    void setLanguageIndex(int index);

    bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }

    // Translation of a resource name in the selected language; the fallback when inactive,
    // or when the file does not hold it.
    QString translate(const QString& name, const QString& fallback) const;

private:
    QString fileName_;
    QStringList languages_;
    QMap<QString, QMap<QString, QString>> texts_; // language -> name -> text
    int languageIndex_ = -1;
    bool active_ = false;
};

} // namespace pendrec::forms
