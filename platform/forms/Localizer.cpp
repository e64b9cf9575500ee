/*
 * Parses an INI-style file into one name-to-text table per section and looks names up in the
 * selected one. Loading clears the selection, so setLanguageIndex() must follow loadFromFile(),
 * and the localizer must be active, before translate() gives anything but the fallback.
 */
#include "platform/forms/Localizer.h"

#include <QFile>
#include <QTextStream>

namespace pendrec::forms {

bool Localizer::loadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Reached only once the file is open, so a failed load keeps the earlier texts.
    fileName_ = path;
    languages_.clear();
    texts_.clear();
    languageIndex_ = -1;
    QTextStream in(&file);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (!languages_.contains(section))
                languages_ << section;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || section.isEmpty())
            continue;
        // Splits at the first '=': "A = x=y" stores " x=y" under "A". A repeated name keeps the
        // later text.
        texts_[section][line.left(eq).trimmed()] = line.mid(eq + 1);
    }
    return true;
}

void Localizer::setLanguageIndex(int index) {
    languageIndex_ = (index >= 0 && index < languages_.size()) ? index : -1;
}

QString Localizer::translate(const QString& name, const QString& fallback) const {
    if (!active_ || languageIndex_ < 0)
        return fallback;
    const auto& table = texts_.value(languages_.at(languageIndex_));
    return table.value(name, fallback);
}

} // namespace pendrec::forms
