// The routines of Sistema.h that act on windows: keys sent to the focused window, the
// windows loaded, list boxes and the file operations that show their progress.
#include "Sistema.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

#include "Conversoes.h"
#include "Dialogos.h"
#include "Textos.h"
#include "TeclasVirtuais.h"

// ---------------------------------------------------------------- keyboard

namespace {
int teclaQt(int vk)
{
    return TeclasVirtuais::DoVirtual(vk);
}

// Posts a press and a release to the focused widget, else to the active window; with neither, the
// key is dropped. The event queue deletes posted events, so they must come from new.
void enviaTecla(int tecla, Qt::KeyboardModifiers mods, const QString& texto)
{
    QWidget* alvo = QApplication::focusWidget();
    if (!alvo) alvo = QApplication::activeWindow();
    if (!alvo) return;
    // Queued, as a synthesised key press is: it arrives after the current handler.
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, tecla, mods, texto));
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, tecla, mods, texto));
}

// Holds the one installed handler, empty until DefineTeclaFormulario is called. A static inside
// the function exists at first use, whatever the order of static initialisation.
TratadorTeclaFormulario& tratadorTecla()
{
    static TratadorTeclaFormulario t;
    return t;
}
}  // namespace

void PressionaTecla(int codigoVirtual)
{
    const int k = teclaQt(codigoVirtual);
    QString texto;
    // Only Qt codes from space to Z carry text, in lower case because no Shift is sent: 0x41 gives
    // "a". Qt's codes for Tab, Enter and Escape lie far above this range and go out without text.
    if (k >= 0x20 && k <= 0x5A) texto = QChar(k).toLower();
    enviaTecla(k, Qt::NoModifier, texto);
}

void PressionaTabReverso() { enviaTecla(Qt::Key_Backtab, Qt::ShiftModifier, {}); }

void EnterParaTab(int& tecla)
{
    if (tecla != 13) return;
    // Zero tells the caller that the key was used up. The Tab is only queued, so the focus moves
    // after the caller's handler has returned.
    tecla = 0;
    PressionaTecla(9);
}

void DefineTeclaFormulario(TratadorTeclaFormulario tratador) { tratadorTecla() = std::move(tratador); }

void TeclaFormulario(int& tecla, QWidget* controle)
{
    if (tratadorTecla()) tratadorTecla()(tecla, controle);
}

void ProximoControle(QWidget* controle)
{
    if (!controle) return;
    QWidget* alvo = controle;
    // The parent's default Tab handling moves on from the window's focus widget, whoever receives
    // the event, so controle should hold the focus when this is called.
    if (qobject_cast<QAbstractSpinBox*>(controle) && controle->parentWidget()) alvo = controle->parentWidget();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(alvo, &tab);
}

namespace {
// Enter on a focused push button that is not auto-default reaches its dialog unused.
class EnterNoBotao : public QObject {
public:
    using QObject::QObject;
    // Installed on the dialog, so it sees the Enter presses its children left unused. They are
    // always swallowed, which keeps QDialog from looking for a default button; other keys, Escape
    // included, pass on.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return QObject::eventFilter(o, e);
        auto* botao = qobject_cast<QPushButton*>(QApplication::focusWidget());
        // The focus widget is application-wide, so a button of another window must not be clicked
        // from here.
        if (botao && botao->window() == o && botao->isEnabled() && botao->isVisible()) botao->click();
        return true;
    }
};

class EnterNaCaixa : public QObject {
public:
    using QObject::QObject;
    // Returning true keeps the key from the line edit, so neither its returnPressed signal nor the
    // dialog behind it reacts.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (TeclaCampo(k->key(), k->modifiers(), static_cast<QWidget*>(o))) return true;
        }
        return QObject::eventFilter(o, e);
    }
};
}  // namespace

void EnterNasCaixas(QWidget* janela)
{
    if (!janela) return;
    for (QLineEdit* c : janela->findChildren<QLineEdit*>()) {
        // The editors inside spin boxes and lists are theirs, not boxes of the window.
        if (qobject_cast<QAbstractSpinBox*>(c->parentWidget()) || qobject_cast<QComboBox*>(c->parentWidget())) continue;
        // The box owns its filter, and both go together. Call once per window: a second filter
        // would pass an Escape that was left unused through the handler twice.
        c->installEventFilter(new EnterNaCaixa(c));
    }
}

void DialogoSemBotaoPadrao(QDialog* dialogo)
{
    if (!dialogo) return;
    for (QPushButton* b : dialogo->findChildren<QPushButton*>()) {
        // Auto-default has to go as well, since QDialog makes such a button the default by itself
        // when it is shown or the button gets the focus.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    dialogo->installEventFilter(new EnterNoBotao(dialogo));
}

bool TeclaCampo(int teclaQt, Qt::KeyboardModifiers mods, QWidget* controle)
{
    // Enter on the numeric keypad arrives with KeypadModifier and is accepted; combinations with
    // Shift, Ctrl or Alt are left to the control.
    if (mods & ~Qt::KeypadModifier) return false;
    const bool enter = teclaQt == Qt::Key_Return || teclaQt == Qt::Key_Enter;
    if (!enter && teclaQt != Qt::Key_Escape) return false;
    int tecla = enter ? 13 : 27;
    TeclaFormulario(tecla, controle);
    // The handler marks a used key by setting it to 0. If it leaves 13, the focus moves on and the
    // result is true; if it leaves 27, the result is false and the window still gets the Escape.
    if (tecla == 0) return true;
    if (!enter) return false;
    ProximoControle(controle);
    return true;
}

// ---------------------------------------------------------------- windows

bool FormCarregado(const QString& nome)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        // A form is a top-level window or the content of an MDI subwindow, which is not a window
        // itself. Hidden forms count too.
        if (!w->isWindow() && !qobject_cast<QMdiSubWindow*>(w->parentWidget())) continue;
        if (w->objectName().compare(nome, Qt::CaseInsensitive) == 0 ||
            QString::fromLatin1(w->metaObject()->className()).compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int ContaJanelasFilhas(const QString& texto, QWidget* janela)
{
    if (!janela) return 0;
    int n = 0;
    const auto filhas = janela->findChildren<QWidget*>();
    for (QWidget* w : filhas) {
        const QString t = w->windowTitle();
        // The search covers children at every depth and compares the start of the title with case:
        // "Nota" counts "Nota 12" but not "nota 3".
        if (!t.isEmpty() && t.startsWith(texto, Qt::CaseSensitive)) ++n;
    }
    return n;
}

QWidget* ProcuraJanela(const QString& titulo)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    const auto janelas = QApplication::topLevelWidgets();
    for (QWidget* w : janelas) {
        const QString t = w->windowTitle();
        // Windows with this word in the title are passed over, so searching for such a title gives
        // null.
        if (t.isEmpty() || t.contains(QStringLiteral("BASIC"), Qt::CaseInsensitive)) continue;
        if (t.compare(titulo, Qt::CaseInsensitive) == 0) return w;
    }
    return nullptr;
}

QWidget* DefineJanelaDona(QWidget* janela, QWidget* dona)
{
    if (!janela) return nullptr;
    QWidget* anterior = janela->parentWidget();
    const bool visivel = janela->isVisible();
    // setParent hides the widget, hence the visibility read before and the show after. Qt::Window
    // keeps it a separate window instead of embedding it in dona; a null dona leaves it without an
    // owner.
    janela->setParent(dona, janela->windowFlags() | Qt::Window);
    if (visivel) janela->show();
    return anterior;
}

int AdicionaItemLista(QComboBox* combo, const QString& texto, const QVariant& numero)
{
    // The property remembers the widest entry so far and reads as 0 before the first. An 80 px
    // text sets 101; a later 60 px text needs only 81 and changes nothing.
    const int largura = combo->property("larguraLista").toInt();
    const int texto_px = combo->fontMetrics().horizontalAdvance(texto);
    if (largura < texto_px + 21) {
        combo->view()->setMinimumWidth(texto_px + 21);
        combo->setProperty("larguraLista", texto_px + 21);
    }
    combo->addItem(texto);
    const int indice = combo->count() - 1;
    if (numero.isValid() && EhNumerico(numero)) combo->setItemData(indice, NumLng(numero));
    return indice;
}

// ---------------------------------------------------------------- files and disks

namespace {
constexpr int kCancelado = 117;
constexpr int kNaoAchado = 2;
constexpr int kFalha = 5;

// The target is the source itself (the same path, or a link to it): writing it would
// empty the source before it is read.
bool mesmoArquivo(const QString& origem, const QString& destino)
{
    const QFileInfo de(origem), para(destino);
    // Both must exist: canonicalFilePath is empty for a missing file, so two missing paths would
    // compare equal.
    return de.exists() && para.exists() && de.canonicalFilePath() == para.canonicalFilePath();
}

// Copies in pieces so that a progress dialog can follow and cancel it.
int copia(QWidget* dona, const QString& origem, QString destino, const QString& titulo)
{
    // A folder as target receives the file under its own name: "/a/x.db" to "/b" writes "/b/x.db".
    if (QFileInfo(destino).isDir()) destino = QDir(destino).filePath(QFileInfo(origem).fileName());
    QFile in(origem);
    if (!in.exists()) return kNaoAchado;
    if (mesmoArquivo(origem, destino)) return kFalha;
    if (!in.open(QIODevice::ReadOnly)) return kFalha;
    QFile out(destino);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return kFalha;
    std::unique_ptr<QProgressDialog> progresso;
    if (dona && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The null button text creates the dialog without a cancel button; setCancelButtonText
        // below adds it, using Qt's own translation. The scale is per mille because a byte count
        // may not fit an int.
        progresso = std::make_unique<QProgressDialog>(titulo, QString(), 0, 1000, dona);
        progresso->setWindowModality(Qt::WindowModal);
        progresso->setMinimumDuration(500);
        progresso->setCancelButtonText(QApplication::translate("QDialogButtonBox", "Cancel"));
    }
    const qint64 total = in.size();
    qint64 feito = 0;
    QByteArray bloco;
    while (!(bloco = in.read(1 << 20)).isEmpty()) {
        if (out.write(bloco) != bloco.size()) {
            // A copy that fails or is cancelled inside the loop leaves no partial target. Earlier
            // content of the target is already lost, since opening truncated it.
            out.remove();
            return kFalha;
        }
        feito += bloco.size();
        if (progresso) {
            // With 3 MiB of 12 MiB copied the value is 250.
            progresso->setValue(total > 0 ? int(feito * 1000 / total) : 1000);
            QCoreApplication::processEvents();
            if (progresso->wasCanceled()) {
                out.remove();
                return kCancelado;
            }
        }
    }
    // An empty read means either the end or an error, and only error() tells them apart. An empty
    // source skips the loop and gives an empty target.
    if (in.error() != QFile::NoError) {
        out.remove();
        return kFalha;
    }
    return out.flush() ? 0 : kFalha;
}
}  // namespace

int OperacaoArquivo(QWidget* dona, int operacao, const QStringList& origem, const QStringList& destino,
                    const QString& titulo)
{
    QCoreApplication::processEvents();
    int resultado = 0;
    // Stops at the first item that does not succeed; what was done for earlier items stays done.
    for (qsizetype i = 0; i < origem.size() && resultado == 0; ++i) {
        const QString de = origem[i];
        // When there are fewer targets than sources the last one serves the rest, so three files
        // and one folder all go into that folder.
        const QString para = destino.isEmpty() ? QString() : destino.value(i, destino.last());
        if (!QFileInfo::exists(de)) {
            resultado = kNaoAchado;
            break;
        }
        switch (operacao) {
        case OpCopiar: resultado = copia(dona, de, para, titulo); break;
        case OpMover:
        case OpRenomear: {
            QString alvo = para;
            if (QFileInfo(alvo).isDir()) alvo = QDir(alvo).filePath(QFileInfo(de).fileName());
            // Must come before the removal below, which would otherwise delete the source itself.
            if (mesmoArquivo(de, alvo)) {
                resultado = kFalha;
                break;
            }
            // Only a move replaces an existing target. QFile::rename refuses one, so OpRenomear
            // ends in kFalha there.
            if (QFile::exists(alvo) && operacao == OpMover) QFile::remove(alvo);
            if (QFile::rename(de, alvo)) break;
            // A move whose rename fails falls back to copying, and the source is removed only
            // after a complete copy. The copy's own result, 117 included, is otherwise returned
            // unchanged.
            if (operacao == OpMover && (resultado = copia(dona, de, alvo, titulo)) == 0 && !QFile::remove(de))
                resultado = kFalha;
            else if (operacao == OpRenomear)
                resultado = kFalha;
            break;
        }
        case OpApagar: {
            const QFileInfo fi(de);
            // A folder is deleted with everything in it.
            const bool ok = fi.isDir() ? QDir(de).removeRecursively() : QFile::remove(de);
            if (!ok) resultado = kFalha;
            break;
        }
        default: resultado = kFalha;
        }
    }
    QCoreApplication::processEvents();
    return resultado;
}

bool CopiaArquivo(QWidget* janela, const QString& origem, const QString& destino)
{
    const int r = OperacaoArquivo(janela, OpCopiar, {origem}, {destino}, origem + QStringLiteral(" Para '") + destino +
                                                                            QLatin1Char('\''));
    if (r == 0) {
        QString alvo = destino;
        if (QFileInfo(alvo).isDir()) alvo = QDir(alvo).filePath(QFileInfo(origem).fileName());
        // Success also requires equal sizes. The final path is worked out again as copia does,
        // because destino may be a folder.
        if (QFileInfo::exists(alvo) && QFileInfo(alvo).size() == QFileInfo(origem).size()) return true;
        Dialogos::atual().pergunta(TextoRes(9480), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
    } else if (r != kCancelado) {
        Dialogos::atual().pergunta(TextoRes(6080), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
    }
    // Reached by every outcome but success: after text 9480 for a size mismatch, after 6080 for a
    // failure, and alone for a cancelled copy.
    Dialogos::atual().pergunta(TextoRes(9490), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(9495));
    return false;
}

bool FormataDisco(QWidget*, const QString&) { return false; }

