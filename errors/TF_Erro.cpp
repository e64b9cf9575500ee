/*
 * Shows an exception to the user in a small frameless window. Translate takes the message text and
 * branches on a marker: accounting errors go to inconsistenciasContabeis, which records, lists and
 * clears the inconsistencies, while other errors are worded by the database and shown in the memo.
 * For those the raw text is kept in sMensagemTecnica, so that the menu can copy it together with
 * the text on show. If the database cannot word the message, a message box takes the window's
 * place.
 */
#include "errors/TF_Erro.h"

#include "errors/ErroArte.h"
#include "errors/TF_ProcessarContabilizacaoInconsistencia.h"
#include "framework/ScreenCentre.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Error.h"
#include "platform/forms/Guard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <optional>

namespace pendrec::errors {

TF_Erro* F_Erro = nullptr;

using pendrec::forms::Application;
using pendrec::forms::guarded;

namespace {

const QString kAlias = QStringLiteral("Data_Base");
const QString kCrLf = QStringLiteral("\r\n");
const QColor kNavyText(0, 0, 128);

// The marker of the online accounting check's errors; the case matters.
const QString kMarcaContabilizacao = QStringLiteral("CTB_ONLINE");

// The platform's own errors give their text as a QString, without conversion; what() of another
// exception is read as UTF-8.
QString mensagemDe(const std::exception& error) {
    if (const auto* own = dynamic_cast<const pendrec::forms::Error*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

// Runs one statement on a query of its own, freed also when the statement fails.
void executa(const QString& sql) {
    pendrec::db::Query q(kAlias);
    q.setSql(sql);
    q.execSql();
}

} // namespace

TF_Erro::TF_Erro(QWidget* owner) : Form(owner) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // Created first because Qt stacks later children above earlier ones: the background fills the
    // window and must stay beneath the symbol, memo and button.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(pendrec::errors::arteFundoErro(479, 208));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(pendrec::errors::simboloErro(53, 57));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Fits the painted background: the memo ends at 71 + 90 = 161, above the rule drawn at 208 -
    // 45 = 163, and the button starts below it at 169.
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette navy = Memo1->palette();
    navy.setColor(QPalette::Text, kNavyText);
    Memo1->setPalette(navy);
    // The memo holds the focus and so receives the keys; the filter lets eventFilter see them
    // first.
    Memo1->installEventFilter(this);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setFlat(true);
    SpeedButton1->setAutoDefault(false);
    // The memo is the only control that takes the focus.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    QPalette button = SpeedButton1->palette();
    button.setColor(QPalette::ButtonText, kNavyText);
    SpeedButton1->setPalette(button);
    connect(SpeedButton1, &QPushButton::clicked, this, guarded([this] { SpeedButton1Click(); }));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 =
        PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"), this,
                              guarded([this] { Copiarinformaestcnicas1Click(); }));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"), this,
                                    guarded([this] { SpeedButton1Click(); }));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // Shown in the menu; the memo's key filter carries it out with the menu closed.
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    Fechar1->setShortcutVisibleInContextMenu(true);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Memo1->mapToGlobal(pos)); });
    // Focus given to the window passes to the memo, where the key filter listens.
    setFocusProxy(Memo1);
}

TF_Erro::~TF_Erro() = default;

// Return, or Enter on the keypad, triggers Fechar1 and so takes the same path as the menu item.
// Returning true stops the key there; everything else goes on to the base class.
bool TF_Erro::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Memo1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Fechar1->trigger();
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

void TF_Erro::showEvent(QShowEvent* e) {
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // centring then would undo a move by the user.
    if (!e->spontaneous())
        pendrec::framework::centreOnScreen(this);
    Form::showEvent(e);
}

// Shared by the OK button, the Fechar menu item and, through that item, the Return key.
void TF_Erro::SpeedButton1Click() {
    setModalResult(pendrec::forms::mrOk);
}

QString TF_Erro::informacoesTecnicas(const QString& memoText, const QString& tecnica) {
    // The memo's text as its lines give it: every line, the last one too, ends in CR LF.
    QString memo;
    // The empty check matters: splitting an empty string yields one empty element, which would add
    // a line. Two lines a and b become a CR LF b CR LF.
    if (!memoText.isEmpty())
        for (const QString& line : memoText.split(QLatin1Char('\n')))
            memo += line + kCrLf;
    return QStringLiteral("****** Mensagem Exibida ******") + kCrLf + memo + kCrLf + kCrLf +
           QStringLiteral("****** Mensagem Técnica ******") + kCrLf + tecnica + kCrLf;
}

void TF_Erro::Copiarinformaestcnicas1Click() {
    QApplication::clipboard()->setText(informacoesTecnicas(Memo1->toPlainText(), sMensagemTecnica));
}

QString TF_Erro::mensagemDoBanco(const QString& mensagem) {
    pendrec::db::Query q(kAlias);
    // The message is bound, not pasted into the SQL, so quotes in it cannot break the statement.
    q.setSql(QStringLiteral("select kovra.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    q.paramByName(QStringLiteral("1")).setAsString(mensagem);
    q.open();
    const pendrec::Variant v = q.fieldByName(QStringLiteral("mensagem")).value();
    QString text = v.isNullOrEmpty() ? QString() : v.toString();
    // From here on lines end in a line feed alone; informacoesTecnicas splits on it and puts CR LF
    // back for the clipboard.
    text.replace(kCrLf, QStringLiteral("\n"));
    return text;
}

void TF_Erro::Translate(QObject* sender, const std::exception& error) {
    Q_UNUSED(sender);
    const QString mensagem = mensagemDe(error);
    // Tested before the database is asked for a wording, because this branch shows a list instead
    // of the memo.
    if (mensagem.contains(kMarcaContabilizacao, Qt::CaseSensitive)) {
        inconsistenciasContabeis(mensagem);
        return;
    }
    // Set before the query, so the raw text is kept even when the wording fails.
    sMensagemTecnica = mensagem;
    QString texto;
    try {
        texto = mensagemDoBanco(mensagem);
    } catch (const std::exception& falha) {
        // Without the database's wording (a lost connection, say) the raw message still reaches
        // the user, with the reason it could not be worded, in a box that needs no database.
        Memo1->setPlainText(mensagem);
        pendrec::forms::messageBox(
            mensagem +
                QStringLiteral("\n\n(Não foi possível obter a mensagem do banco de dados: ") +
                mensagemDe(falha) + QStringLiteral(")"),
            Application::instance().title(), pendrec::forms::MB_OK | pendrec::forms::MB_ICONERROR);
        return;
    }
    Memo1->setPlainText(texto);
    // A long message opens at its top, and the focus on the memo lets Return close the window at
    // once.
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->setFocus();
    showModal();
}

// The order is fixed: record, list, clear. If the first statement throws, nothing else runs and
// the exception goes to the caller. After that, a failure of the list is held in falha so that the
// clean-up still runs before it is shown.
void TF_Erro::inconsistenciasContabeis(const QString& mensagem) {
    executa(QStringLiteral("BEGIN") +
            QStringLiteral("  KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
            QStringLiteral("END;"));
    std::optional<QString> falha;
    try {
        auto* lista =
            new TF_ProcessarContabilizacaoInconsistencia(Application::instance().ownerWindow());
        F_ProcessarContabilizacaoInconsistencia = lista;
        // The list stands in for the error window: a host that runs without a user (a
        // scheduled job) reads from it which failure the list replaced.
        lista->setProperty("mensagemFalha", mensagem);
        // Its destructor runs when the try block is left, also by an exception, and so before the
        // clean-up deletes the rows. The global is cleared only if it still points to this list,
        // so a different one set meanwhile is left alone.
        struct Libera {
            TF_ProcessarContabilizacaoInconsistencia* janela;
            ~Libera() {
                if (F_ProcessarContabilizacaoInconsistencia == janela)
                    F_ProcessarContabilizacaoInconsistencia = nullptr;
                janela->release();
            }
        } libera{lista};
        lista->runCreate();
        // Closed and reopened so that the rows are read after runCreate and the test for emptiness
        // sees current data.
        lista->Q_Inconsistencia().close();
        lista->Q_Inconsistencia().open();
        if (!lista->Q_Inconsistencia().isEmpty())
            lista->showModal();
    } catch (const std::exception& e) {
        falha = mensagemDe(e);
    } catch (...) {
        // Exceptions not derived from std::exception are caught too; otherwise they would skip the
        // clean-up below.
        falha = pendrec::forms::exceptionMessage(std::current_exception());
    }
    // Reached whether the list succeeded or failed, and only once its window has been released.
    executa(QStringLiteral("BEGIN") +
            QStringLiteral("  KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
            QStringLiteral("  DELETE KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") +
            QStringLiteral("END;"));
    // The list's own failure is an error of its own; the hook is not entered again for it.
    if (falha)
        Application::instance().showException(*falha);
}

} // namespace pendrec::errors
