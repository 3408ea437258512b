// Every deliverable library in one process: each does on a shared form what it does
// alone, and each exports only its public API, so none serves another's internal calls.
#include "Amostra.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#define ENTREGA(alvo, arquivo, sozinha, publica) Amostra amostra_##alvo();
#include "Entregas.inc"
#undef ENTREGA

void FixaLocalDoHospedeiro()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

namespace {

struct Entrega
{
    const char* nome;
    const char* arquivo; // the shared library
    const char* sozinha; // a program that loads only this library
    const char* publica; // pattern every exported name matches
    Amostra (*amostra)();
};

const Entrega entregas[] = {
#define ENTREGA(alvo, arquivo, sozinha, publica) {#alvo, arquivo, sozinha, publica, amostra_##alvo},
#include "Entregas.inc"
#undef ENTREGA
};

QString roda(const QString& programa, const QStringList& argumentos, int* codigo = nullptr)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

class EntregasJuntas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_local = QLocale();
        FixaLocalDoHospedeiro();
    }
    void TearDown() override { QLocale::setDefault(m_local); }

private:
    QLocale m_local;
};

TEST_F(EntregasJuntas, NoMesmoFormularioCadaUmaFazOQueFazSozinha)
{
    // One form holds the controls of every library, as a host window of the program does
    // (each sample describes only its own controls placed on the form, not those inside
    // another control, such as the grid's cell editors).
    QWidget form;
    form.resize(640, 280);
    for (const Entrega& e : entregas)
        e.amostra().monta(&form);
    form.show();

    for (const Entrega& e : entregas) {
        SCOPED_TRACE(e.nome);
        const QStringList juntas = e.amostra().descreve(&form);
        int codigo = 0;
        const QString saida = roda(QString::fromUtf8(e.sozinha), {}, &codigo);
        ASSERT_EQ(codigo, 0) << e.sozinha;
        const QStringList sozinha = saida.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(sozinha.isEmpty());
        EXPECT_EQ(juntas.join(u'\n').toStdString(), sozinha.join(u'\n').toStdString());
    }
}

TEST_F(EntregasJuntas, FormulasUsamSuasPropriasConversoes)
{
    // A control first, so the edit library's decimal comma is in force in this process.
    QWidget form;
    for (const Entrega& e : entregas)
        e.amostra().monta(&form);
    const QStringList formulas = amostra_crUFLDorvin().descreve(nullptr);
    EXPECT_TRUE(formulas.contains(QStringLiteral("LPad(2.5;12;0) -> 0000000002.5 []"))) << formulas.join(u'\n').toStdString();
    EXPECT_TRUE(formulas.contains(QStringLiteral("LPad(Null;12;0) -> erro 94 [Invalid use of Null]")))
        << formulas.join(u'\n').toStdString();
}

// The names the dynamic symbol table carries: the class or function a symbol belongs to.
QString dono(QString nome)
{
    static const char* const prefixos[] = {"vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ",
                                           "construction vtable for ", "non-virtual thunk to ", "virtual thunk to ",
                                           "guard variable for "};
    for (const char* p : prefixos)
        if (nome.startsWith(QLatin1String(p)))
            return nome.mid(int(qstrlen(p)));
    return nome;
}

TEST(EntregasSimbolos, CadaBibliotecaExportaSoSuaApiPublica)
{
    for (const Entrega& e : entregas) {
        SCOPED_TRACE(e.nome);
        int codigo = 0;
        const QString tabela = roda(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                                           QStringLiteral("-C"), QString::fromUtf8(e.arquivo)}, &codigo);
        ASSERT_EQ(codigo, 0) << "nm " << e.arquivo;
        const QRegularExpression publica(QString::fromUtf8(e.publica));
        ASSERT_TRUE(publica.isValid());
        QStringList estranhos;
        int exportados = 0;
        for (const QString& linha : tabela.split(u'\n', Qt::SkipEmptyParts)) {
            // "address type name"; the name may hold blanks
            const QString tipo = linha.section(u' ', 1, 1);
            const QString nome = linha.section(u' ', 2);
            // the linker's own markers of every shared object
            if (nome == QLatin1String("_edata") || nome == QLatin1String("_end") || nome == QLatin1String("__bss_start"))
                continue;
            // weak instances of the standard library's templates over Qt types (a QVariantMap's
            // tree): the same code in every library, so whichever copy serves is right
            if (tipo == QLatin1String("W") && nome.startsWith(QLatin1String("std::")))
                continue;
#ifdef __SANITIZE_ADDRESS__
            // what the sanitizers add to every library: AddressSanitizer's marker beside each
            // global, and the type information of every class with virtual functions, which
            // UBSan's type check compares across libraries
            if (nome.startsWith(QLatin1String("__odr_asan."))
                || (tipo == QLatin1String("V") && nome.startsWith(QLatin1String("typeinfo "))))
                continue;
#endif
            ++exportados;
            if (!publica.match(dono(nome)).hasMatch())
                estranhos << nome;
        }
        EXPECT_GT(exportados, 0);
        EXPECT_TRUE(estranhos.isEmpty()) << estranhos.join(u'\n').toStdString();
    }
}

} // namespace
