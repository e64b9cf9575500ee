/*
 * Resolves a named setting from the process environment first, then from an INI file, and finally
 * from the caller's default.
 */
#include "data/DeploymentSettings.h"

#include <QSettings>
#include <QtGlobal>

namespace pendrec::data {

QString DeploymentSettings::value(const QString& name, const QString& fallback) {
    const QByteArray key = name.toLocal8Bit();
    // A variable that is set but empty still wins, and the file is not consulted.
    if (qEnvironmentVariableIsSet(key.constData()))
        return qEnvironmentVariable(key.constData());
    const QString file = qEnvironmentVariable("PENDREC_SETTINGS");
    if (!file.isEmpty()) {
        QSettings settings(file, QSettings::IniFormat);
        if (settings.contains(name))
            return settings.value(name).toString();
    }
    return fallback;
}

} // namespace pendrec::data
