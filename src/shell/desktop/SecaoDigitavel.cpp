#include "SecaoDigitavel.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>

namespace {

// A placeholder of a digit in a QLineEdit input mask; the other placeholders and the
// case switches make a mask that is not a date or time.
bool EhDigito(QChar c)
{
    return c == u'9' || c == u'0' || c == u'D' || c == u'd' || c == u'#';
}

bool EhOutroMarcador(QChar c)
{
    static const QString outros = QStringLiteral("AaNnXxHhBb><!\\[]{}");
    return outros.contains(c);
}

// The mask without its blank character (";_").
QString SoMascara(const QString& mascara)
{
    const int ponto = mascara.lastIndexOf(u';');
    return ponto >= 0 ? mascara.left(ponto) : mascara;
}

QDateTimeEdit* CaixaDeData(QLineEdit* campo)
{
    return campo ? qobject_cast<QDateTimeEdit*>(campo->parentWidget()) : nullptr;
}

bool Editavel(QLineEdit* campo)
{
    return campo->isEnabled() && !campo->isReadOnly();
}

}  // namespace

std::pair<int, int> SecaoDigitavel::grupoDaMascara(const QString& mascara, int pos)
{
    const QString m = SoMascara(mascara);
    bool temDigito = false;
    for (QChar c : m) {
        if (EhOutroMarcador(c))
            return {-1, 0};
        temDigito = temDigito || EhDigito(c);
    }
    if (!temDigito || m.isEmpty())
        return {-1, 0};
    pos = std::clamp(pos, 0, int(m.size()) - 1);
    if (!EhDigito(m.at(pos)) && pos > 0 && EhDigito(m.at(pos - 1)))
        --pos;
    while (pos < m.size() && !EhDigito(m.at(pos)))
        ++pos;
    if (pos >= m.size())
        return {-1, 0};
    int ini = pos, fim = pos;
    while (ini > 0 && EhDigito(m.at(ini - 1)))
        --ini;
    while (fim < m.size() && EhDigito(m.at(fim)))
        ++fim;
    return {ini, fim - ini};
}

SecaoDigitavel::SecaoDigitavel(QObject* pai) : QObject(pai) {}

void SecaoDigitavel::instala()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<SecaoDigitavel*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new SecaoDigitavel(app));
}

bool SecaoDigitavel::eventFilter(QObject* o, QEvent* e)
{
    const QEvent::Type tipo = e->type();
    if (tipo != QEvent::MouseButtonRelease && tipo != QEvent::FocusIn)
        return false;
    auto* campo = qobject_cast<QLineEdit*>(o);
    if (!campo || !Editavel(campo))
        return false;
    QDateTimeEdit* data = CaixaDeData(campo);
    const bool mascarada = !data && grupoDaMascara(campo->inputMask(), 0).first >= 0;
    if (!data && !mascarada)
        return false;

    if (tipo == QEvent::MouseButtonRelease) {
        // The press has placed the cursor: the section under it is selected before the
        // release is handled, unless the press selected something itself.
        const auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton || (me->modifiers() & Qt::ShiftModifier) || campo->hasSelectedText())
            return false;
        if (data) {
            if (data->currentSection() != QDateTimeEdit::NoSection)
                data->setSelectedSection(data->currentSection());
        } else {
            const auto [ini, tam] = grupoDaMascara(campo->inputMask(), campo->cursorPosition());
            if (ini >= 0)
                campo->setSelection(ini, tam);
        }
        return false;
    }

    // Keyboard focus: the spin boxes select their first or last section themselves; a
    // masked line edit would select the whole text, which typed digits cannot fill.
    if (data || entregando_)
        return false;
    const Qt::FocusReason razao = static_cast<QFocusEvent*>(e)->reason();
    if (razao != Qt::TabFocusReason && razao != Qt::BacktabFocusReason && razao != Qt::ShortcutFocusReason)
        return false;
    {
        QScopedValueRollback<bool> guarda(entregando_, true);
        QPointer<QLineEdit> vivo(campo);
        QCoreApplication::sendEvent(campo, e);
        if (!vivo)
            return true;
    }
    const QString m = SoMascara(campo->inputMask());
    const auto [ini, tam] = grupoDaMascara(m, razao == Qt::BacktabFocusReason ? int(m.size()) - 1 : 0);
    if (ini >= 0 && campo->hasFocus())
        campo->setSelection(ini, tam);
    return true;
}
