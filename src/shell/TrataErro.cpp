#include "TrataErro.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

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

const ErroInfo& ErroAtual() { return g_erro; }

void LimpaErro() { g_erro = {}; }

QString ArquivoErro() { return Caminhos::dados() + QLatin1Char('/') + modGeral::vgAplicativo + QStringLiteral("-Erro.txt"); }

int TrataErro(const QString& local, const QString& extra, bool silencioso)
{
    const ErroInfo& e = g_erro;
    QString r = QStringLiteral("LOCAL: ") + local + kFimLinha +
                QStringLiteral("ORIGEM: ") + e.origem + kFimLinha +
                QStringLiteral("ERRO: ") + QString::number(e.numero) + kFimLinha +
                QStringLiteral("DESCRIÇÃO: ") + e.descricao + kFimLinha +
                QStringLiteral("LINHA: ") + QString::number(e.linha) + kFimLinha +
                QStringLiteral("ERRO DLL: ") + QString::number(e.erroDll) + kFimLinha;
    const QString h = cabecalho();
    if (!extra.isEmpty()) r += kFimLinha + extra;

    const QString relato = h + kFimLinha + kFimLinha + r;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QClipboard* cb = app->clipboard()) {
            cb->clear();
            cb->setText(relato);
        }
    }
    anexa(relato + kFimLinha);

    int resposta = Dialogos::Ignorar;
    if (!silencioso) {
        const QString texto = r + kFimLinha + QString(100, QLatin1Char('-')) + kFimLinha + TextoRes(157) +
                              ArquivoErro() + QLatin1Char('\'');
        resposta = Dialogos::atual().abortarRepetirIgnorar(texto, QStringLiteral("ERRO - ") + h);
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
