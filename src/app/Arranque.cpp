#include "Arranque.h"

#include "platform/Dialogos.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/TrataErro.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <exception>

using namespace modGeral;

namespace {
constexpr int kTxtBuscandoAtualizacao = 21445;
}  // namespace

bool Arranque::LigaChave(const QString& palavra, Chaves& c)
{
    const struct {
        const char* nome;
        bool Chaves::*chave;
    } chaves[] = {{"/TEST", &Chaves::teste}, {"/SETUP", &Chaves::setup}, {"/CALIBRA", &Chaves::calibra},
                  {"/INTER", &Chaves::inter}};
    for (const auto& k : chaves) {
        if (palavra.compare(QLatin1String(k.nome), Qt::CaseInsensitive) == 0) {
            c.*k.chave = true;
            return true;
        }
    }
    return false;
}

Arranque::Chaves Arranque::LeChaves(const QString& linhaComando)
{
    Chaves c;
    for (const QString& palavra : linhaComando.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        LigaChave(palavra, c);
    return c;
}

template <typename F>
void Arranque::passo(int numero, F&& f)
{
    try {
        f();
    } catch (const ErroQuelmar& e) {
        p_.mensagem(QString::number(e.numero) + QStringLiteral(" - ") + e.descricao + QStringLiteral(" (")
                        + QString::number(numero) + QLatin1Char(')'),
                    TextoRes(44), Dialogos::Critico);
    } catch (const std::exception& e) {
        p_.mensagem(QStringLiteral("0 - ") + QString::fromLocal8Bit(e.what()) + QStringLiteral(" (")
                        + QString::number(numero) + QLatin1Char(')'),
                    TextoRes(44), Dialogos::Critico);
    }
}

template <typename F>
void Arranque::passoSilencioso(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}

Arranque::Fim Arranque::executa()
{
    // 1. One instance only.
    if (p_.outraInstancia())
        return Fim::OutraInstancia;
    const bool primeira = !vgIniciado;

    passoSilencioso([&] { p_.ponteiroOcupado(true); });
    iniciaGlobais();
    if (!formatoNumericoAceito()) {
        p_.encerra();
        return Fim::Encerrado;
    }
    const bool splash = mostraSplash(primeira);
    if (!conectaBanco(primeira))
        return Fim::Encerrado;
    preparaPrincipal(primeira, splash);
    passo(21, [&] {
        p_.legendaPrincipal(vgAplicativo + QStringLiteral(" - ") + vgEmpresa + QChar(0x00A0));
        p_.processaEventos();
    });
    passo(22, [&] { p_.estadoInicialMenus(vgModoTeste, vgModoCalibra, vgModoInter); });
    passo(23, [&] { p_.recalcPeriodos(); });
    passoSilencioso([&] { p_.apagaTemporarios(); });
    passo(25, [&] {
        if (p_.splashCarregado())
            p_.descarregaSplash();
    });
    passo(26, [&] {
        p_.habilitaMenus();
        p_.ponteiroOcupado(false);
    });
    passo(27, [&] {
        if (primeira && p_.autoColeta()) {
            vgIniciado = true;
            p_.abreColetaAutomatica();
        }
    });
    vgIniciado = true;
    passo(28, [&] { p_.mostraPrincipal(); });
    return Fim::Mostrado;
}

// 3 to 7: the language, the program's names, the switches and the decimal separator.
void Arranque::iniciaGlobais()
{
    passo(3, [&] { vgLingua = p_.leLingua(); });
    passo(4, [&] {
        vgEmpresa = QStringLiteral("Kestrom");
        vgAplicativo = QStringLiteral("Quelmar");
        vgServAtivo = QStringLiteral("127.0.0.1");
        vgPortaAtivo = 31000;
    });
    passo(5, [&] {
        const Chaves c = LeChaves(p_.linhaComando());
        vgModoTeste = c.teste;
        vgModoSetup = c.setup;
        vgModoCalibra = c.calibra;
        vgModoInter = c.inter;
    });
    vgWin9x = false;
    passo(7, [&] {
        const QString s = p_.separadorDecimal();
        vgSepDecimal = s.isEmpty() ? QStringLiteral(",") : s;
    });

}

// 8. The number format must read back what it wrote; false when the user goes to fix it
// (the program then ends).
bool Arranque::formatoNumericoAceito()
{
    bool encerrar = false;
    passo(8, [&] {
        if (p_.formatoNumericoOk())
            return;
        QString t;
        for (int n = 7390; n <= 7420; n += 5)
            t += TextoRes(n);
        t += QStringLiteral("\r\n\r\n") + TextoRes(7425);
        if (p_.pergunta(t, TextoRes(21564))) {
            p_.abreConfiguracaoRegional();
            p_.fechaBanco();
            vgBancoAberto = false;
            encerrar = true;
        }
    });
    return !encerrar;
}

// 9 to 11: the splash (on the first start) with the company's name; whether it is shown.
bool Arranque::mostraSplash(bool primeira)
{
    bool splash = false;
    passo(9, [&] {
        p_.ponteiroOcupado(true);
        if (primeira) {
            p_.carregaSplash();
            splash = p_.splashColorido();
        }
        if (splash) {
            p_.mostraSplash();
            p_.statusSplash(TextoRes(7166));
            p_.empresaSplash(QString(), false);
        }
    });
    passo(10, [&] {
        vgClausulasSQL = QStringList{QStringLiteral(" SELECT "),   QStringLiteral(" FROM "),
                                     QStringLiteral(" INNER JOIN "), QStringLiteral(" ON "),
                                     QStringLiteral(" WHERE "),    QStringLiteral(" GROUP BY "),
                                     QStringLiteral(" HAVING "),   QStringLiteral(" ORDER BY ")};
    });
    passo(11, [&] {
        vgEmpresa = p_.leEmpresa();
        if (primeira) {
            p_.empresaSplash(vgEmpresa, true);
            p_.desabilitaSplash();
        }
    });

    return splash;
}

// 12. The connection loop: ends only by an opening (true) or by the user's No (false, the
// program ends).
bool Arranque::conectaBanco(bool primeira)
{
    vgTipoBanco = 2;
    for (;;) {
        vgBancoAberto = false;
        passo(12, [&] { p_.leConfiguracoesBanco(); });
        if (primeira && vgModoSetup)
            passo(12, [&] { p_.configuracaoSoBanco(); });
        if (vgUsuarioBanco == QLatin1String("VAZIO")) {
            // Never configured: the embedded database in its default place.
            vgServidorBanco.clear();
            vgCaminhoBanco.clear();
            vgUsuarioBanco = QStringLiteral("SYSDBA");
            passo(12, [&] { p_.configuracaoSoBanco(); });
        }
        vgBancoAberto = false;
        bool aberto = false;
        passo(12, [&] { aberto = p_.abreBanco(); });
        if (aberto)
            break;
        bool verificar = false;
        passo(12, [&] {
            verificar = p_.pergunta(TextoRes(7175) + QStringLiteral("\r\n\r\n") + TextoRes(7176), TextoRes(44));
        });
        if (!verificar) {
            passoSilencioso([&] { p_.fechaBanco(); });
            p_.encerra();
            return false;
        }
        passo(12, [&] { p_.configuracaoSoBanco(); });
    }

    return true;
}

// 13 to 20: the settings, the printer, the update check, the tables and the main window.
void Arranque::preparaPrincipal(bool primeira, bool splash)
{
    vgBancoAberto = true;
    passo(13, [&] {
        p_.leConfiguracao();
        if (primeira)
            p_.statusSplash(TextoRes(7178));
        if (splash)
            p_.aguarda(std::chrono::milliseconds(200));
    });
    passoSilencioso([&] {
        vgImpressoraOk = p_.impressoraAceitaFonte();
        if (!vgImpressoraOk)
            p_.mensagem(TextoRes(7505), TextoRes(3130), Dialogos::Exclamacao);
    });
    passoSilencioso([&] { p_.descarregaAdapta(); });
    passo(16, [&] {
        if (!primeira)
            return;
        p_.mostraSplash();
        p_.empresaSplash(vgEmpresa, true);
        p_.aguarda(std::chrono::milliseconds(200));
        p_.statusSplash(TextoRes(kTxtBuscandoAtualizacao));
        p_.aguarda(std::chrono::milliseconds(400));
        p_.verificaAtualizacao();
    });
    vgTextoFaixa.clear();
    passo(18, [&] { p_.atualizaTabelas(); });
    passoSilencioso([&] {
        if (primeira) {
            p_.statusSplash(TextoRes(7181));
            if (splash)
                p_.aguarda(std::chrono::milliseconds(100));
            p_.carregaPrincipal();
            if (splash)
                p_.focoSplash();
            p_.processaEventos();
            if (splash)
                p_.espera(std::chrono::milliseconds(50));
        }
        if (splash)
            p_.espera(std::chrono::milliseconds(50));
    });
    passo(20, [&] {
        // the engine sizes the big tables apart, from the pause on: nothing waits for it
        p_.conheceTabelas();
        p_.aguarda(std::chrono::milliseconds(500));
    });
}
