#pragma once
// Helpers of the engine tests: layouts from text, rows by day, the texts of the pages.
#include "Relatorio.h"
#include "TextosPagina.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

inline QString PastaTestesMotor()
{
    const QString fonte = qEnvironmentVariable("QUELMAR_SOURCE_DIR");
    return fonte.isEmpty() ? QStringLiteral(QUELMAR_TESTES_MOTOR) : fonte + QStringLiteral("/tests/reports/motor");
}

// Rows of MOTOR_TESTE's Medidas: `dias` days from 2026-03-01, `porDia` rows a day,
// value = 1 + row number within the day.
inline motor::Linhas LinhasPorDia(int dias, int porDia)
{
    motor::Linhas l;
    l.colunas = {QStringLiteral("DATA"), QStringLiteral("VALOR")};
    const QDateTime base(QDate(2026, 3, 1), QTime(0, 0));
    for (int d = 0; d < dias; ++d)
        for (int i = 0; i < porDia; ++i)
            l.linhas << QVariantList{base.addDays(d).addSecs(qint64(i) * 60), double(i + 1)};
    return l;
}

inline std::unique_ptr<motor::Relatorio> AbreTeste()
{
    motor::ErroAbertura e;
    auto r = motor::Relatorio::Abre(QStringLiteral("MOTOR_TESTE"), &e);
    EXPECT_TRUE(r) << e.mensagem.toStdString();
    return r;
}

inline QStringList TodosTextos(motor::Documento& doc)
{
    QStringList r;
    const int n = doc.totalPaginas();
    for (int i = 0; i < n; ++i)
        r << TextosEmOrdem(doc.pagina(i));
    return r;
}
