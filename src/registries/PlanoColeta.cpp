#include "PlanoColeta.h"

#include "data/ModelosEquipamento.h"
#include "shell/Conversoes.h"
#include "shell/MensagemRes.h"

#include <algorithm>

IntervaloColeta CalculaIntervalo(const QVariant& dias, const QVariant& horas, const QVariant& minutos, bool coletar,
                                 int minimo)
{
    IntervaloColeta r;
    r.dias = NumInt(dias);
    r.horas = NumInt(horas);
    r.minutos = NumInt(minutos);
    r.intervalo = r.minutos + r.horas * 60 + r.dias * 1440;
    if (r.intervalo < minimo) {
        r.intervalo = minimo;
        r.minutos = minimo;
    }
    r.coletaAuto = coletar ? 1 : 0;
    return r;
}

QString PlanoColeta::SqlLista(const QSqlDatabase& db)
{
    return QStringLiteral("SELECT E.CODIGO,E.REF,E.SERIE,E.COLETA_AUTO,E.COLETA_INTER,E.COLETA_DATA,E.MEIO,"
                          "E.COLETA_DIAS,E.COLETA_HORAS,E.COLETA_MINUTOS,E.COLETA_RESULT"
                          " FROM EQUIP E LEFT JOIN REG_POS R ON E.CODIGO=R.COD_EQUIP WHERE ")
           + CondicaoColetaAutomatica(db) + QStringLiteral(" ORDER BY E.COLETA_AUTO DESC,E.REF ASC,E.SERIE ASC");
}

bool PlanoColeta::le(QSqlDatabase db, QSqlError* erro)
{
    if (!m_lista.le(db, SqlLista(db), {}, erro))
        return false;
    const QString campo = QStringLiteral("COLETA_RESULT");
    for (int l = 0; l < m_lista.linhas(); ++l) {
        const QVariant v = m_lista.valor(l, campo);
        if (!v.isNull())
            m_lista.defineValor(l, campo, TextoDoGuardado(v.toString()));
    }
    return true;
}

void PlanoColeta::gravaLinha(int linha, bool coletar, const QVariant& dias, const QVariant& horas,
                             const QVariant& minutos)
{
    const IntervaloColeta i = CalculaIntervalo(dias, horas, minutos, coletar, m_minimo);
    m_lista.defineValor(linha, QStringLiteral("COLETA_AUTO"), i.coletaAuto);
    m_lista.defineValor(linha, QStringLiteral("COLETA_INTER"), i.intervalo);
    m_lista.defineValor(linha, QStringLiteral("COLETA_DIAS"), i.dias);
    m_lista.defineValor(linha, QStringLiteral("COLETA_HORAS"), i.horas);
    m_lista.defineValor(linha, QStringLiteral("COLETA_MINUTOS"), i.minutos);
}

void PlanoColeta::marcaTodos(bool marca)
{
    for (int l = 0; l < m_lista.linhas(); ++l) {
        m_lista.defineValor(l, QStringLiteral("COLETA_AUTO"), marca ? 1 : 0);
        if (marca && NumLng(m_lista.valor(l, QStringLiteral("COLETA_INTER"))) < m_minimo) {
            m_lista.defineValor(l, QStringLiteral("COLETA_INTER"), m_minimo);
            m_lista.defineValor(l, QStringLiteral("COLETA_MINUTOS"), m_minimo);
        }
    }
}

void PlanoColeta::copiaParaTodos(int linha)
{
    if (linha < 0 || linha >= m_lista.linhas())
        return;
    const QVariant autoCol = NumInt(m_lista.valor(linha, QStringLiteral("COLETA_AUTO")));
    const QVariant inter = NumLng(m_lista.valor(linha, QStringLiteral("COLETA_INTER")));
    const QVariant dias = NumInt(m_lista.valor(linha, QStringLiteral("COLETA_DIAS")));
    const QVariant horas = NumInt(m_lista.valor(linha, QStringLiteral("COLETA_HORAS")));
    const QVariant minutos = NumInt(m_lista.valor(linha, QStringLiteral("COLETA_MINUTOS")));
    for (int l = 0; l < m_lista.linhas(); ++l) {
        m_lista.defineValor(l, QStringLiteral("COLETA_AUTO"), autoCol);
        m_lista.defineValor(l, QStringLiteral("COLETA_INTER"), inter);
        m_lista.defineValor(l, QStringLiteral("COLETA_DIAS"), dias);
        m_lista.defineValor(l, QStringLiteral("COLETA_HORAS"), horas);
        m_lista.defineValor(l, QStringLiteral("COLETA_MINUTOS"), minutos);
    }
}

bool PlanoColeta::grava(QSqlDatabase db, QSqlError* erro) const
{
    QList<QVariantList> linhas;
    for (int l = 0; l < m_lista.linhas(); ++l) {
        auto v = [&](const char* campo) { return m_lista.valor(l, QString::fromLatin1(campo)); };
        linhas << QVariantList{NumInt(v("COLETA_AUTO")), std::max<qint32>(NumLng(v("COLETA_INTER")), m_minimo),
                               NumInt(v("COLETA_DIAS")), NumInt(v("COLETA_HORAS")), NumInt(v("COLETA_MINUTOS")),
                               NumLng(v("CODIGO"))};
    }
    return GravaEmTransacao(db,
                            QStringLiteral("UPDATE EQUIP SET COLETA_AUTO=?,COLETA_INTER=?,COLETA_DIAS=?,"
                                           "COLETA_HORAS=?,COLETA_MINUTOS=? WHERE CODIGO=?"),
                            linhas, erro);
}
