// Figures of the registries on an embedded database in a temporary folder:
//   bench_registries [registros]   (register rows for the delete; 1000000 by default)
#include "CadastroBanco.h"
#include "SelecaoRegistros.h"

#include "Banco.h"
#include "BancoBench.h"
#include "Dialogos.h"
#include "Estrutura.h"
#include "Globais.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

void Insere(QSqlDatabase db, const QString& sql, int n, const std::function<QVariantList(int)>& valores)
{
    db.transaction();
    QSqlQuery q(db);
    q.prepare(sql);
    for (int i = 0; i < n; ++i) {
        for (const QVariant& v : valores(i))
            q.addBindValue(v);
        if (!q.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError().text()));
            std::exit(1);
        }
    }
    db.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const int registros = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("registries.fdb")));
    Insere(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,COD_INSTALA) VALUES (?,?,?,'S',1,?)"), 5000,
           [](int i) { return QVariantList{i + 1, QStringLiteral("KM4300T"), QStringLiteral("S%1").arg(i), i % 3}; });
    Insere(db, QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (?,?)"), 2,
           [](int i) { return QVariantList{i + 1, QStringLiteral("Instalação %1").arg(i + 1)}; });

    Cadastro::Instalacoes ins(db);
    std::printf("installation click (two lists, 5000 equipment): %lld ms\n", static_cast<long long>(Ms([&] {
                    ins.equipamentos(1, true);
                    ins.equipamentos(1, false);
                })));
    QList<qint32> cem;
    for (int i = 0; i < 100; ++i)
        cem << 3 * i + 3;
    std::printf("installation move of 100 equipment and reload: %lld ms\n", static_cast<long long>(Ms([&] {
                    ins.move(cem, 1);
                    ins.equipamentos(1, true);
                    ins.equipamentos(1, false);
                })));

    std::printf("equipment save statements (link and input names): %lld ms\n", static_cast<long long>(Ms([&] {
                    db.transaction();
                    Cadastro::Gravado g{10, QStringLiteral("KM4300T"), {}, {}, 11, 0};
                    Cadastro::AposGravarEquip(db, g);
                    db.commit();
                })));

    SelecaoRegistros sel;
    std::printf("selection dialog list open (5000 rows): %lld ms\n", static_cast<long long>(Ms([&] {
                    sel.abre(db, QStringLiteral("EQUIP"), QStringLiteral("SERIE"), {},
                             {QStringLiteral("CODIGO"), QStringLiteral("REF"), QStringLiteral("SERIE"), QStringLiteral("MEIO")});
                    sel.lista().RecordCount();
                    sel.localiza(QStringLiteral("4000"));
                })));
    std::printf("selection dialog sort by a heading (5000 rows): %lld ms\n",
                static_cast<long long>(Ms([&] { sel.ordenaPor(0); })));

    const QDateTime inicio(QDate(2024, 1, 1), QTime(0, 0));
    Insere(db, QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (1,'001',?,'01')"), registros,
           [&](int i) { return QVariantList{inicio.addSecs(60LL * i)}; });
    std::printf("equipment delete with %d register rows, one transaction: %lld ms\n", registros,
                static_cast<long long>(Ms([&] {
                    db.transaction();
                    const QString erro = Cadastro::ExcluiRegistrosEquip(db, 1);
                    if (erro.isEmpty())
                        db.commit();
                    else
                        db.rollback();
                })));
    FechaBanco();
    return 0;
}
