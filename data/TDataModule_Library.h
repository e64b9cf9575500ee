#pragma once

#include "platform/db/Database.h"
#include "platform/forms/Localizer.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace pendrec::forms {
class LanguageDispatcher;
}

namespace pendrec::data {

// The shared data module: the library's one database component, the interface language
// dispatcher and the component suite's localizer.
//
// Database1 answers to the alias "Data_Base". Until the host hands over its connection
// (DBSync), a query makes it open a connection of its own from its built-in parameter list
// (deployment settings) and run Database1AfterConnect.
class TDataModule_Library : public QObject {
    Q_OBJECT
    // Read-only views for diagnostics and tests that share the process (found by objectName
    // "DataModule_Library"); the PASSWORD value is masked.
    Q_PROPERTY(int activeLanguage READ activeLanguage)
    Q_PROPERTY(QStringList connectionParams READ connectionParams)
    Q_PROPERTY(bool attached READ attached)
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    db::Database Database1;
    forms::LanguageDispatcher& siLangDispatcher_Main;
    forms::Localizer cxLocalizer;

    // Reads the "*BDE*" rows of the session parameter table in n_value order, deletes them, and
    // returns "NAME=VALUE" lines, each followed by CR LF.
    QString LeParametrosSessao();
    // Makes the code the session's current company.
    void SetEmpresa(double codigo);
    // Role, national settings and current company of a connection of its own.
    void Database1AfterConnect(db::Database& sender);
    // Loads the component suite's translation file from the host executable's folder, if any.
    void DataModuleCreate();

    int activeLanguage() const;
    QStringList connectionParams() const;
    bool attached() const { return Database1.isAttached(); }

    // The parameter list built into the module (deployment settings filled in).
    static QStringList builtInParams();
    // Folder of the host program's executable, and the localizer file looked for there.
    static QString hostProgramFolder();
    static QString localizerFileName() { return QStringLiteral("traducaodevexpress.ini"); }
};

// The global instance, created at load and freed by LibExit.
extern TDataModule_Library* DataModule_Library;

} // namespace pendrec::data
