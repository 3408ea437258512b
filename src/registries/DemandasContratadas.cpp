#include "DemandasContratadas.h"

#include "shell/Conversoes.h"

bool DemandasContratadas::le(QSqlDatabase db, qint32 instalacao, QSqlError* erro)
{
    return m_lista.le(db,
                      QStringLiteral("SELECT E.CODIGO,E.REF,E.SERIE,D.TIPOEQUIP,E.DEM_CONTRATO,E.DEM_CONT_PT,"
                                     "E.LOCALIZACAO FROM EQUIP E INNER JOIN DET_EQUIP D ON E.REF=D.REF"
                                     " WHERE E.COD_INSTALA=? ORDER BY E.COLETA_AUTO DESC,E.REF ASC,E.SERIE ASC"),
                      {instalacao}, erro);
}

void DemandasContratadas::gravaLinha(int linha, const QVariant& demanda, const QVariant& demandaPonta)
{
    m_lista.defineValor(linha, QStringLiteral("DEM_CONTRATO"), NumInt(demanda));
    if (m_ponta)
        m_lista.defineValor(linha, QStringLiteral("DEM_CONT_PT"), NumInt(demandaPonta));
}

bool DemandasContratadas::excede(qint32 demTotal, qint32 demTotalFp) const
{
    qint64 soma = 0, somaPonta = 0;
    for (int l = 0; l < m_lista.linhas(); ++l) {
        soma += NumLng(m_lista.valor(l, QStringLiteral("DEM_CONTRATO")));
        somaPonta += NumLng(m_lista.valor(l, QStringLiteral("DEM_CONT_PT")));
    }
    if (!m_ponta)
        return soma > demTotal;
    return soma > demTotalFp || somaPonta > demTotal;
}

bool DemandasContratadas::grava(QSqlDatabase db, QSqlError* erro) const
{
    QList<QVariantList> linhas;
    for (int l = 0; l < m_lista.linhas(); ++l) {
        QVariantList v{NumLng(m_lista.valor(l, QStringLiteral("DEM_CONTRATO")))};
        if (m_ponta)
            v << NumLng(m_lista.valor(l, QStringLiteral("DEM_CONT_PT")));
        v << NumLng(m_lista.valor(l, QStringLiteral("CODIGO")));
        linhas << v;
    }
    const QString sql = m_ponta ? QStringLiteral("UPDATE EQUIP SET DEM_CONTRATO=?,DEM_CONT_PT=? WHERE CODIGO=?")
                                : QStringLiteral("UPDATE EQUIP SET DEM_CONTRATO=? WHERE CODIGO=?");
    return GravaEmTransacao(db, sql, linhas, erro);
}
