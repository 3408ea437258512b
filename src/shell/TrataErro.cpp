#include "TrataErro.h"

#include <QFile>

#include "AreaTransferencia.h"
#include "Caminhos.h"
#include "Cp1252.h"
#include "Dialogos.h"
#include "Globais.h"
#include "Relogio.h"
#include "Textos.h"

namespace {
ErroInfo g_erro;

const QString kFimLinha = QStringLiteral("\r\n");

QString cabecalho()
{
    return modGeral::vgAplicativo + QStringLiteral(" v.%1.%2.%3  (%4)")
                                        .arg(QUELMAR_VERSAO_MAIOR)
                                        .arg(QUELMAR_VERSAO_MENOR)
                                        .arg(QUELMAR_VERSAO_REVISAO)
                                        .arg(Relogio::atual().agora().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

// Appends to the log; a log that cannot be opened or written is passed over.
void anexa(const QString& texto)
{
    QFile f(ArquivoErro());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(ParaCp1252(texto));
}
}  // namespace

ErroQuelmar::ErroQuelmar(qint32 n, const QString& d, const QString& o)
    : std::runtime_error(d.toStdString()), numero(n), descricao(d), origem(o)
{
}

void DefineErro(qint32 numero, const QString& descricao, const QString& origem, qint32 linha, qint32 erroDll)
{
    g_erro = {numero, descricao, origem, linha, erroDll};
}

void LimpaErro() { g_erro = {}; }

QString ArquivoErro() { return Caminhos::dados() + QLatin1Char('/') + modGeral::vgAplicativo + QStringLiteral("-Erro.txt"); }

// The six lines of the report. The log and the clipboard always get them in Portuguese
// (the log is read by whoever supports the program); the box shown to the operator
// follows the program's language.
static QString linhasRelato(const QString& local, const ErroInfo& e, bool espanhol)
{
    static const char* const pt[] = {"LOCAL: ", "ORIGEM: ", "ERRO: ", "DESCRIÇÃO: ", "LINHA: ", "ERRO DLL: "};
    static const char* const es[] = {"UBICACIÓN: ", "ORIGEN: ", "ERROR: ", "DESCRIPCIÓN: ", "LÍNEA: ", "ERROR DLL: "};
    const char* const* r = espanhol ? es : pt;
    return QString::fromUtf8(r[0]) + local + kFimLinha + QString::fromUtf8(r[1]) + e.origem + kFimLinha +
           QString::fromUtf8(r[2]) + QString::number(e.numero) + kFimLinha + QString::fromUtf8(r[3]) + e.descricao +
           kFimLinha + QString::fromUtf8(r[4]) + QString::number(e.linha) + kFimLinha + QString::fromUtf8(r[5]) +
           QString::number(e.erroDll) + kFimLinha;
}

int TrataErro(const QString& local, const QString& extra, bool silencioso)
{
    const ErroInfo& e = g_erro;
    QString r = linhasRelato(local, e, false);
    const QString h = cabecalho();
    if (!extra.isEmpty()) r += kFimLinha + extra;

    const QString relato = h + kFimLinha + kFimLinha + r;
    CopiaParaAreaTransferencia(relato);
    anexa(relato + kFimLinha);

    int resposta = Dialogos::Ignorar;
    if (!silencioso) {
        QString caixa = linhasRelato(local, e, modGeral::vgLingua != 0);
        if (!extra.isEmpty()) caixa += kFimLinha + extra;
        const QString texto = caixa + kFimLinha + QString(100, QLatin1Char('-')) + kFimLinha + TextoRes(157) +
                              ArquivoErro() + QLatin1Char('\'');
        resposta = Dialogos::atual().abortarRepetirIgnorar(texto, (modGeral::vgLingua != 0 ? QStringLiteral("ERROR - ") : QStringLiteral("ERRO - ")) + h);
    }
    // "Op: " and the answer, then the fixed 5 in the next 14-column print zone.
    const QString op = (QStringLiteral("Op: ") + QString::number(resposta)).leftJustified(14, QLatin1Char(' '));
    anexa(op + QStringLiteral(" 5 ") + kFimLinha + QString(80, QLatin1Char('-')) + kFimLinha);
    return resposta;
}

bool ExecutaPassos(const QString& local, const std::vector<Passo>& passos, bool silencioso)
{
    for (size_t i = 0; i < passos.size();) {
        try {
            passos[i]();
            ++i;
            continue;
        } catch (const ErroQuelmar& e) {
            DefineErro(e.numero, e.descricao, e.origem.isEmpty() ? modGeral::vgAplicativo : e.origem, qint32(i + 1));
        } catch (const std::exception& e) {
            DefineErro(-1, QString::fromLocal8Bit(e.what()), modGeral::vgAplicativo, qint32(i + 1));
        }
        const int resposta = TrataErro(local, {}, silencioso);
        LimpaErro();
        if (resposta == Dialogos::Repetir) continue;
        if (resposta == Dialogos::Ignorar) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}
