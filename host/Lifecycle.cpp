/*
 * Creates, connects and tears down the global objects behind the plug-in's exports. Start-up
 * builds the shared windows and the data module, which the database hand-over then attaches to the
 * host's connection handle and fills with session parameters. The report window is opened per
 * call, either modally and freed on return, or modeless and left to its owner. Ending the library
 * and unloading it are separate steps: the first frees global objects but leaves the started flag
 * set, the second destroys the application object and resets the flag.
 */
#include "host/Lifecycle.h"

#include "data/DeploymentSettings.h"
#include "data/Routines.h"
#include "data/TDataModule_Library.h"
#include "errors/TF_Erro.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "lookup/TF_PesquisaGlobal2.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "lookup/TF_PesquisaGlobal5Report.h"
#include "platform/forms/Application.h"
#include "platform/forms/ComponentSuite.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Error.h"
#include "platform/forms/Form.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/variant/FormatSettings.h"

#include <QPointer>
#include <QWidget>
#include <type_traits>

#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"
using ReportWindow = pendrec::pendentes::TF_RPendenteReceberV2;

namespace pendrec::host {

// The most recently created report window; nothing in the library reads it.
ReportWindow* F_RPendenteReceberV2 = nullptr;

namespace {

using forms::Application;
using forms::Form;

bool g_started = false;

// The type test is made at compile time and the branch not taken is discarded, so a report window
// that is not a Form needs no runCreate method.
template <class W> void runCreate(W* window) {
    if constexpr (std::is_base_of_v<Form, W>)
        window->runCreate();
}

template <class W> void showModal(W* window) {
    if constexpr (std::is_base_of_v<Form, W>)
        window->showModal();
    else
        window->exec();
}

template <class W> void freeWindow(W* window) {
    if constexpr (std::is_base_of_v<Form, W>)
        Form::free(window);
    else
        delete window;
}

// The caller's global is assigned after runCreate returns, so code running inside runCreate still
// finds the old pointer value there.
template <class W> W* createGlobal() {
    W* window = new W(nullptr);
    Application::instance().adopt(window);
    window->runCreate();
    return window;
}

template <class T> void freeGlobal(T*& global) {
    T* object = global;
    // Cleared before the object goes, so code run by its destructor sees null rather than a
    // half-destroyed object.
    global = nullptr;
    if constexpr (std::is_base_of_v<Form, T>)
        Form::free(object);
    else
        delete object;
}

// Frees a window when the scope ends, also through an exception.
template <class W> struct WindowRelease {
    W* window;
    ~WindowRelease() {
        if (window)
            freeWindow(window);
    }
};

} // namespace

QString clockWarning() {
    return QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
}

void startUp() {
    if (g_started)
        return;
    Application::instance();
    forms::ComponentSuite::runDeferredStartup();
    lookup::F_PesquisaGlobal = createGlobal<lookup::TF_PesquisaGlobal>();
    lookup::F_PesquisaGlobal2 = createGlobal<lookup::TF_PesquisaGlobal2>();
    lookup::F_PesquisaGlobal5 = createGlobal<lookup::TF_PesquisaGlobal5>();
    lookup::F_PesquisaGlobal5Report = createGlobal<lookup::TF_PesquisaGlobal5Report>();
    errors::F_Erro = createGlobal<errors::TF_Erro>();
    // The data module is not a widget: it hangs below the application's hidden window, which
    // frees it at unload if LibExit has not.
    data::DataModule_Library = new data::TDataModule_Library(Application::instance().ownerWindow());
    FormatSettings::process().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    // Set last: if a step above throws, the library does not count as started and the next call
    // runs start-up again.
    g_started = true;
}

bool startedUp() {
    return g_started;
}

void dbSync(void* handle) {
    Application& app = Application::instance();
    app.ownerWindow();
    // The hook keeps a guarded pointer, which turns null when the error window is deleted; errors
    // then go to the application's own message.
    QPointer<errors::TF_Erro> errorWindow = errors::F_Erro;
    app.setExceptionHook([errorWindow](const std::exception& e) {
        if (errorWindow)
            errorWindow->Translate(nullptr, e);
        else
            Application::instance().showException(QString::fromUtf8(e.what()));
    });
    if (!data::DataModule_Library)
        throw forms::Error(QStringLiteral("The library has been finished (LibExit)."));
    // The hand-over can be repeated, so data sets and the earlier connection are closed before the
    // new handle is attached.
    db::Database& database = data::DataModule_Library->Database1;
    database.closeDataSets();
    database.close();
    db::DriverKind kind;
    const QString driver = data::DeploymentSettings::databaseDriver();
    if (!db::parseDriverKind(driver, &kind))
        throw forms::Error(QStringLiteral("PENDREC_DB_DRIVER is '%1'; it must be sqlite or "
                                          "postgresql")
                               .arg(driver));
    try {
        // Attached twice: the first connection serves to read the session parameters, which are
        // stored while detached, and the second is the one that stays in use.
        database.attach(kind, handle);
        const QString text = data::DataModule_Library->LeParametrosSessao();
        database.detach();
        database.params() = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        database.attach(kind, handle);
    } catch (...) {
        // Never stay attached to a handle the host may close after a failed hand-over.
        database.close();
        throw;
    }
    bool ok = false;
    // A missing or non-numeric value clears ok and selects Portuguese; " 2 " is trimmed and gives
    // 2.
    int language = database.paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    if (!ok)
        language = forms::Portuguese;
    data::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(language);
}

// Accepts a difference of up to 0.125 day, three hours, either way and with the limit included.
// With the server at 100.0, a local 100.125 passes and 100.2 fails.
bool serverClockAcceptable(DateTime server, DateTime local) {
    const double s = server.days();
    const double l = local.days();
    return !(s - 0.125 > l || s + 0.125 < l);
}

void openReportWindow(bool modal) {
    Application& app = Application::instance();
    auto* window = new ReportWindow(app.ownerWindow());
    F_RPendenteReceberV2 = window;
    // Armed before runCreate, so a modal window is also freed when a later step throws or the
    // clock check ends the call. A modeless window gets null here and outlives the call.
    WindowRelease<ReportWindow> release{modal ? window : nullptr};
    runCreate(window);
    // Both clocks are read after the window is built, so the time spent building it does not count
    // as a difference.
    const DateTime server = data::DataHoraServidor();
    const DateTime local = DateTime::now();
    if (!modal) {
        window->show();
        return;
    }
    if (!serverClockAcceptable(server, local)) {
        forms::showWarning(clockWarning());
        return;
    }
    showModal(window);
}

// The started flag stays set, so start-up does not run again afterwards and a later dbSync stops
// with its "finished" error.
void libExit() {
    freeGlobal(lookup::F_PesquisaGlobal);
    freeGlobal(lookup::F_PesquisaGlobal2);
    freeGlobal(lookup::F_PesquisaGlobal5);
    freeGlobal(errors::F_Erro);
    freeGlobal(data::DataModule_Library);
    // The hook would name the freed error window.
    if (Application::exists())
        Application::instance().clearExceptionHook();
    forms::ComponentSuite::runDeferredShutdown();
}

void shutDownOnUnload() {
    // Goes first, as the hidden window still owns the data module if it was not freed before. The
    // globals below are then only cleared; deleting the data module here would free it twice.
    Application::destroyInstance();
    lookup::F_PesquisaGlobal = nullptr;
    lookup::F_PesquisaGlobal2 = nullptr;
    lookup::F_PesquisaGlobal5 = nullptr;
    lookup::F_PesquisaGlobal5Report = nullptr;
    errors::F_Erro = nullptr;
    data::DataModule_Library = nullptr;
    F_RPendenteReceberV2 = nullptr;
    g_started = false;
}

} // namespace pendrec::host
