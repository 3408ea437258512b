/*
 * Keeps the batch rows as parallel lists with one index per batch, and fills, edits and checks
 * them without a window. defineLotes loads them, ativa evens their lengths and looks up the client
 * names, escolheCliente and digitaCliente change a row, and confirma accepts the whole set. ativa
 * must run before escolheCliente, which writes into the name list by index. lotes() then merges
 * clients and places back into the batches received.
 */
#include "EspecificacaoColetas.h"

#include "Cadeias.h"
#include "Dialogos.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace Coleta {

namespace {
const QString kNenhum = QStringLiteral("***");
constexpr int kLocalMaximo = 14;
constexpr int kNomeMaximo = 53;
}  // namespace

EspecificacaoColetas::EspecificacaoColetas(Servicos s) : m_s(std::move(s)) {}

// Refuses the whole text if one character is too high: "{" (123) and "ç" (231) fail, while control
// characters such as Enter (13) and an empty text pass.
bool EspecificacaoColetas::TeclaAceita(const QString& texto)
{
    for (const QChar c : texto)
        if (c.unicode() > 122)
            return false;
    return true;
}

QPair<int, int> EspecificacaoColetas::DepoisDoEnter(int linha, int coluna, int linhas)
{
    // In a grid of 3 rows, row 2 column 3 goes to row 2 column 2, and row 0 column 0 to row 1
    // column 0. The outer max keeps the row at 0 when there are no rows.
    return {std::max(0, std::min(linha + 1, linhas - 1)), std::max(0, coluna - 1)};
}

void EspecificacaoColetas::defineLotes(const QList<Lote>& lotes)
{
    // The originals are kept whole so that lotes() can return their other fields untouched.
    m_lotes = lotes;
    m_vgCol1.clear();
    m_vgCol2.clear();
    m_vgCol3.clear();
    m_vgCol5.clear();
    for (const Lote& l : lotes) {
        m_vgCol1.append(l.inicio);
        m_vgCol2.append(l.fim);
        m_vgCol3.append(l.escolhido);
        m_vgCol5.append(l.local);
    }
}

QList<Lote> EspecificacaoColetas::lotes() const
{
    QList<Lote> r = m_lotes;
    for (int i = 0; i < r.size(); ++i) {
        r[i].escolhido = m_vgCol3.value(i);
        r[i].local = m_vgCol5.value(i);
    }
    return r;
}

bool EspecificacaoColetas::ativa()
{
    if (m_vgCol1.isEmpty())
        return false;
    const auto n = m_vgCol1.size();
    m_vgCol2.resize(n);
    m_vgCol3.resize(n);
    m_vgCol5.resize(n);
    // Names are rebuilt from the codes, never taken from the batches; an empty or unknown code
    // leaves its name empty.
    m_vgCol4 = QStringList();
    m_vgCol4.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (m_vgCol3.at(i) == kNenhum)
            m_vgCol4[i] = TextoRes(3280);
        else if (!m_vgCol3.at(i).isEmpty())
            m_vgCol4[i] = nomeCliente(m_vgCol3.at(i)).value_or(QString());
    }
    return true;
}

std::optional<QString> EspecificacaoColetas::nomeCliente(const QString& codigo, const QString& local)
{
    QSqlQuery q(m_s.db());
    q.prepare(QStringLiteral("SELECT NOME FROM CLIENTES WHERE CODIGO=?"));
    q.addBindValue(codigo);
    while (!q.exec()) {
        // Without a place to report under, a failed read looks the same as an unknown client to
        // the caller.
        if (local.isEmpty())
            return std::nullopt;
        DefineErro(q.lastError().nativeErrorCode().toInt(), q.lastError().text(), QStringLiteral("Firebird"));
        const int resposta = TrataErro(local);
        LimpaErro();
        if (resposta != Dialogos::Repetir)
            return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

void EspecificacaoColetas::digitaCliente(int lote, const QString& codigo)
{
    if (lote < 0 || lote >= m_vgCol3.size())
        return;
    // Stores the code alone, without looking it up; the name and place keep their values and
    // confirma does the checking.
    m_vgCol3[lote] = codigo.trimmed();
}

bool EspecificacaoColetas::escolheCliente(int lote)
{
    if (lote < 0 || lote >= m_vgCol1.size() || !m_s.selecionaCliente)
        return false;
    const auto texto = m_s.selecionaCliente(m_vgCol3.value(lote));
    if (!texto || texto->isEmpty())
        return false;
    // A new client comes back as its code followed by ")".
    QString codigo = *texto;
    // Takes the three characters before the bracket: "018)" has size 4, so mid(0, 3) gives "018".
    // With text in front, as in "abc018)", mid(3, 3) gives the same code.
    if (codigo.endsWith(QLatin1Char(')')))
        codigo = codigo.mid(std::max<qsizetype>(0, codigo.size() - 4), 3);
    codigo = codigo.trimmed();
    if (codigo == kNenhum) {
        m_vgCol3[lote] = kNenhum;
        m_vgCol5[lote].clear();
        m_vgCol4[lote] = TextoRes(3280);
        return true;
    }
    m_vgCol4[lote].clear();
    // An unknown client still returns true below, because the name cell has already been cleared
    // and the grid must show it.
    const auto nome = nomeCliente(codigo, QStringLiteral("frmEspCol, grid_ButtonClick"));
    if (!nome)
        return true;
    Dialogos& d = Dialogos::atual();
    // Proposes the batch's own place, or else the last one accepted, so consecutive batches from
    // the same place need no retyping.
    QString local = m_vgCol5.value(lote).isEmpty() ? m_ultimoLocal : m_vgCol5.value(lote);
    for (;;) {
        local = m_s.pede(TextoRes(1371), TextoRes(3285), local).trimmed();
        if (local.isEmpty())
            return true;  // no place: nothing assigned
        // 14 characters pass and 15 are refused. The refused text stays in local, so the next
        // prompt offers it for correction.
        if (local.size() > kLocalMaximo) {
            d.erro(TextoRes(3290), TextoRes(3285));
            continue;
        }
        if (!NomeValido(local)) {
            d.erro(TextoRes(1372), TextoRes(3285));
            continue;
        }
        break;
    }
    // Code and place are written only once the place is accepted, so giving up at the prompt
    // leaves both as they were.
    m_vgCol3[lote] = codigo;
    m_vgCol4[lote] = *nome;
    m_vgCol5[lote] = local;
    m_ultimoLocal = local;
    return true;
}

QString EspecificacaoColetas::NovoCliente()
{
    // The name is asked with this window's texts; the code, the other name rules and the
    // insert are the registries' own.
    const Cadastro::PedeTexto pede = [this](const QString&, const QString&, const QString& padrao) {
        QString nome = padrao;
        for (;;) {
            nome = m_s.pede(TextoRes(3305), TextoRes(3310), nome).trimmed();
            if (nome.size() > kNomeMaximo) {
                Dialogos::atual().erro(TextoRes(3315), TextoRes(3320));
                continue;
            }
            return nome;
        }
    };
    return Cadastro::NovoCliente(m_s.db(), pede, Dialogos::atual());
}

bool EspecificacaoColetas::confirma()
{
    for (qsizetype i = 0; i < m_vgCol1.size(); ++i) {
        const QString codigo = m_vgCol3.value(i);
        if (codigo == kNenhum)
            continue;
        // The first bad row stops the check. nomeCliente is called without a place here, so a
        // failed read is not reported separately: it refuses OK with the same message as a missing
        // client.
        if (codigo.isEmpty() || m_vgCol5.value(i).trimmed().isEmpty() || !nomeCliente(codigo)) {
            Dialogos::atual().erro(TextoRes(111), TextoRes(330));
            return false;
        }
    }
    m_bOk = true;
    return true;
}

}  // namespace Coleta
