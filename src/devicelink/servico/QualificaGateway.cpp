#include "QualificaGateway.h"
#include "PortaDispositivo.h"
#include "platform/Caminhos.h"

#include "Cp1252.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "Familias.h"
#include "Relogio.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "TextosServico.h"
#include "TrataErro.h"

#include <QDesktopServices>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>

namespace {
constexpr int kTxtNenhum = 9727, kTxtExclusao = 9728, kTxtGerar = 9730, kTxtErroArquivo = 9732,
              kTxtTituloLista = 9733, kTxtLendoLista = 9734, kTxtIdentificacao = 9736, kTxtListaIpExterno = 9737,
              kTxtIpInterno = 9738, kTxtConectados = 9739,
              kTxtLeituraOk = 9740, kTxtCancelada = 9741, kTxtErroLeitura = 9742, kTxtCadastrar = 9744,
              kTxtDemorada = 9747, kTxtSolicitando = 9748, kTxtSolicitacaoOk = 9749, kTxtLendo = 9750,
              kTxtAguardandoKm = 9751, kTxtReconstrucaoOk = 9752, kTxtTestando = 9754, kTxtNaoAlcancado = 9756,
              kTxtTesteOk = 9757, kTxtExcluir = 9759, kTxtSalvar = 9761, kTxtEmExecucao = 9766,
              kTxtCadastrado = 9779;
constexpr int kTxtErroCadastro = 20869;
constexpr int kTxtArquivosTexto = 9762, kTxtMac = 21644, kTxtIpPorta = 21646, kTxtFalhaGateway = 21647;
const QByteArray kTraco(66, '-');
// How long the gateways are given: after a busy answer, after a read of the rebuild's
// progress, between two such reads, and after a busy answer to one.
constexpr std::chrono::milliseconds kPausaOcupado{1700}, kPausaLeitura{300}, kPausaCiclo{2300},
    kPausaOcupadoNaLeitura{600};

QString e9(const QString& s) { return s.leftJustified(9, QLatin1Char(' '), true); }

// A statement on the gateway table that failed: reported where it happened.
void FalhaBanco(const QSqlQuery& q, const QString& local)
{
    DefineErro(q.lastError().nativeErrorCode().toInt(), q.lastError().text(), QStringLiteral("Banco de dados"));
    TrataErro(local);
}
}  // namespace

QualificaGateway::QualificaGateway(PortaDispositivo& porta, SelecaoDoLink& selecao, ModoDoLink& modo,
                                   Relogio& relogio, Dialogos& dialogos, QSqlDatabase db)
    : porta_(porta), selecao_(selecao), modo_(modo), relogio_(relogio), dialogos_(dialogos), db_(db)
{
    porta_.defineParar(false);
}

void QualificaGateway::painel(int texto) { porta_.status(TextoRes(texto)); }

void QualificaGateway::ocupado()
{
    painel(kTxtOcupado);
    porta_.pausa(kPausaOcupado);
}

bool QualificaGateway::parado() const { return bFechar || porta_.parar(); }

void QualificaGateway::fecha()
{
    bFechar = true;
    porta_.defineParar(true);
}

void QualificaGateway::encerra() { porta_.renovaConexao(); }

bool QualificaGateway::EncheLista()
{
    gateways_.clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT SERIE, IP1, IP2, IP3, IP4, PORTA, IPDNS_EX, PORTAEX FROM TBGATEWAY ORDER BY SERIE"))) {
        FalhaBanco(q, QStringLiteral("frmQlGateway, EncheLista"));
        return false;
    }
    while (q.next()) {
        Gateway g;
        g.serie = q.value(0).toString();
        g.descricao = e9(g.serie);
        g.ip = QStringLiteral("%1.%2.%3.%4").arg(NumInt(q.value(1))).arg(NumInt(q.value(2))).arg(NumInt(q.value(3))).arg(
            NumInt(q.value(4)));
        g.porta = int(NumLng(q.value(5)));
        const QString ex = q.value(6).toString();
        g.ipExterno = ex.size() > 1 ? ex : g.ip;
        const int pex = int(NumLng(q.value(7)));
        g.portaExterna = pex > 1 ? pex : g.porta;
        gateways_.append(g);
    }
    if (gateways_.size() == 1)
        gateways_[0].marcado = true;
    return true;
}

QString QualificaGateway::linhaLista(int i) const
{
    const Gateway& g = gateways_[i];
    return g.descricao + QStringLiteral(" - ") + g.ip + QLatin1Char(':') +
           QString::number(g.porta).rightJustified(4, QLatin1Char('0')) + g.resultado;
}

void QualificaGateway::marca(int i, bool marcado)
{
    if (i >= 0 && i < gateways_.size())
        gateways_[i].marcado = marcado;
}

void QualificaGateway::defineEnderecoExterno(const QString& ip, const QString& porta)
{
    ipExterno_ = ip;
    portaExterna_ = porta;
}

void QualificaGateway::pedeComando(int indice)
{
    if (iComando_ < 0)
        iComando_ = indice;
    else
        dialogos_.pergunta(TextoRes(kTxtEmExecucao), Dialogos::SoOk, Dialogos::Critico, TextoRes(kTxtAtencao));
}

int QualificaGateway::tick()
{
    // An ending program closes the window: a test or a list in progress stops (parado).
    if (Dialogos::encerramentoPedido())
        bFechar = true;
    if (!bFechar) {
        switch (iComando_) {
        case 0: TestaIPs(); break;
        case 1: ResetaLista(); break;
        case 2: GeraLista(); break;
        default: break;
        }
        iComando_ = -1;
    }
    return bFechar || Dialogos::encerramentoPedido() ? -1 : kIntervaloMs;
}

bool QualificaGateway::alvos(QList<Alvo>& r)
{
    r.clear();
    if (bExterno) {
        bool ok = false;
        const int porta = portaExterna_.trimmed().toInt(&ok);
        if (!ok || porta < 1 || porta > 65535) {
            dialogos_.pergunta(TextoRes(kTxtPortaInvalida), Dialogos::SoOk, Dialogos::Exclamacao,
                                       TextoRes(kTxtAtencao));
            return false;
        }
        r.append({-1, ipExterno_.trimmed(), porta});
        return true;
    }
    for (int i = 0; i < gateways_.size(); ++i)
        if (gateways_[i].marcado)
            r.append({i, gateways_[i].ip, gateways_[i].porta});
    if (r.isEmpty()) {
        dialogos_.pergunta(TextoRes(kTxtNenhum), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(kTxtExclusao));
        return false;
    }
    return true;
}

RespostaModBus QualificaGateway::pede(const Alvo& a, int unidade, int funcao, long inicio, long quantidade,
                                      const QList<long>& valores)
{
    // The gateway's end point over TCP; another end point opens a new connection.
    SelecaoLink s = selecao_.selecao();
    const bool outro = s.ip != a.ip || s.porta != a.porta;
    if (outro)
        porta_.renovaConexao();
    if (outro || s.meio != QLatin1String("T")) {
        s.meio = QStringLiteral("T");
        s.ip = a.ip;
        s.porta = a.porta;
        selecao_.defineSelecao(s);
    }
    ModoDoLink::ModoTroca mbap;
    mbap.enquadramento = ModoDoLink::Enquadramento::ModBusTcp;
    const ModoTrocaNoEscopo modo(modo_, mbap);
    return porta_.troca(PedidoModBus{unidade, funcao, inicio, quantidade, valores}, false);
}

void QualificaGateway::TestaIPs()
{
    QList<Alvo> lista;
    if (!alvos(lista))
        return;
    botoesHabilitados_ = false;
    bool falhou = false;
    for (const Alvo& a : lista) {
        painel(kTxtTestando);
        const RespostaModBus r = pede(a, kUnidade, 17, 0, 0);
        if (parado())
            break;
        if (r.estado == RespostaModBus::Falha) {
            falhou = true;
            if (a.indice < 0) {
                sDescExterno_.clear();
                dialogos_.pergunta(TextoRes(kTxtIpPorta).arg(a.ip).arg(a.porta) + TextoRes(kTxtNaoAlcancado),
                                           Dialogos::SoOk, Dialogos::Critico, TextoRes(kTxtAtencao));
            } else {
                gateways_[a.indice].resultado = TextoRes(kTxtFalhaGateway);
            }
            porta_.mostraFalha();
        } else if (r.estado == RespostaModBus::Excecao) {
            falhou = true;
            ocupado();
        } else {
            const QString desc = e9(QString::fromLatin1(r.dados.mid(14, 6))) + QStringLiteral(" - ") +
                                 e9(QString::fromLatin1(r.dados.mid(0, 7)));
            if (a.indice < 0) {
                sDescExterno_ = desc;
            } else {
                gateways_[a.indice].descricao = desc;
                gateways_[a.indice].resultado = QStringLiteral(" - OK");
            }
        }
        if (!falhou)
            painel(kTxtTesteOk);
    }
    botoesHabilitados_ = true;
}

void QualificaGateway::ResetaLista()
{
    QList<Alvo> lista;
    if (!alvos(lista))
        return;
    if (dialogos_.pergunta(TextoRes(kTxtDemorada), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(kTxtAtencao),
                                   Dialogos::Nenhuma, Dialogos::Nao) != Dialogos::Sim)
        return;
    botoesHabilitados_ = false;
    if (bExterno)
        TestaIPs();
    botoesHabilitados_ = false;
    for (const Alvo& a : lista) {
        painel(kTxtSolicitando);
        const RespostaModBus r = pede(a, kUnidade, 5, 3, 0, {0xFF00});
        if (bFechar)
            break;
        if (r.estado == RespostaModBus::Falha)
            porta_.mostraFalha();
        else if (r.estado == RespostaModBus::Excecao)
            ocupado();
        painel(kTxtSolicitacaoOk);
    }
    for (bool ciclo = !bFechar; ciclo;) {
        ciclo = false;
        for (const Alvo& a : lista) {
            painel(kTxtLendo);
            const RespostaModBus r = pede(a, kUnidade, 3, 100, 1);
            if (parado()) {
                botoesHabilitados_ = true;
                return;
            }
            porta_.pausa(kPausaLeitura);
            if (r.estado == RespostaModBus::Falha) {
                porta_.mostraFalha();
            } else if (r.estado == RespostaModBus::Excecao) {
                porta_.pausa(kPausaOcupadoNaLeitura);
                ocupado();
                ciclo = true;
            } else if (r.dados.size() >= 2 && ((quint8(r.dados[0]) << 8) | quint8(r.dados[1])) == 255) {
                ciclo = true;
            }
            painel(kTxtAguardandoKm);
            porta_.pausa(kPausaCiclo);
            if (parado()) {
                botoesHabilitados_ = true;
                return;
            }
        }
        if (!ciclo) {
            painel(kTxtReconstrucaoOk);
            porta_.bip();
        }
    }
    botoesHabilitados_ = true;
}

void QualificaGateway::GeraLista()
{
    QList<Alvo> lista;
    if (!alvos(lista))
        return;
    botoesHabilitados_ = false;
    encontrados_.clear();
    painel(kTxtGerar);
    const QString nome = arquivoDaLista();
    if (nome.isEmpty()) {
        painel(kTxtAguardando);
        botoesHabilitados_ = true;
        return;
    }
    QFile f(nome);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        dialogos_.pergunta(TextoRes(kTxtErroArquivo) + nome + QStringLiteral("'."), Dialogos::SoOk,
                                   Dialogos::Critico, TextoRes(kTxtAtencao));
        botoesHabilitados_ = true;
        return;
    }
    auto linha = [&f](const QString& t) { f.write(ParaCp1252(t) + "\r\n"); };
    auto bloco = [&] {
        linha(TextoRes(kTxtErroLeitura));
        linha(QString::fromLatin1(kTraco));
        linha({});
        porta_.mostraFalha();
    };
    linha({});
    linha(TextoRes(kTxtTituloLista) + relogio_.agora().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    linha(QString::fromLatin1(kTraco));
    linha({});
    if (bExterno)
        TestaIPs();
    botoesHabilitados_ = false;
    bool produziu = false, cancelado = false;
    QList<Dispositivo> achados;
    for (const Alvo& a : lista) {
        painel(kTxtLendoLista);
        QString mac;
        RespostaModBus r = pede(a, kUnidade, 3, 16, 6);
        if (parado()) {
            cancelado = true;
            break;
        }
        if (r.estado == RespostaModBus::Falha) {
            bloco();
        } else if (r.estado == RespostaModBus::Excecao) {
            ocupado();
        } else {
            QStringList p;
            for (int i = 0; i + 1 < r.dados.size() && p.size() < 6; i += 2)
                p << HexZeros(quint8(r.dados[i + 1]), 2);
            mac = p.join(QLatin1Char('-'));
        }
        const RespostaModBus rn = pede(a, kUnidade, 3, 100, 1);
        if (parado()) {
            cancelado = true;
            break;
        }
        const Gateway* g = a.indice >= 0 ? &gateways_[a.indice] : nullptr;
        const QString ipAcesso = g ? g->ipExterno : a.ip;
        const int portaAcesso = g ? g->portaExterna : a.porta;
        linha(TextoRes(kTxtIdentificacao) + (g ? g->descricao : sDescExterno_));
        linha(TextoRes(kTxtMac) + mac);
        const QString rotuloPorta = TextoRes(kTxtRotuloPorta);
        if (!g) {
            linha(TextoRes(kTxtListaIpExterno) + a.ip + rotuloPorta + QString::number(a.porta));
        } else {
            linha(TextoRes(kTxtListaIpExterno) + g->ipExterno.leftJustified(16) + rotuloPorta +
                  QString::number(g->portaExterna));
            linha(TextoRes(kTxtIpInterno) + g->ip.leftJustified(16) + rotuloPorta + QString::number(g->porta));
        }
        if (rn.estado == RespostaModBus::Falha) {
            bloco();
            painel(kTxtLeituraOk);
            continue;
        }
        if (rn.estado == RespostaModBus::Excecao) {
            ocupado();
            painel(kTxtLeituraOk);
            continue;
        }
        const int n = rn.dados.size() >= 2 ? (quint8(rn.dados[0]) << 8) | quint8(rn.dados[1]) : 0;
        produziu = true;
        linha(TextoRes(kTxtConectados) + QString::number(n));
        QList<int> enderecos;
        // An empty list has no addresses to read.
        if (n > 0) {
            const RespostaModBus re = pede(a, kUnidade, 3, 101, n);
            if (parado()) {
                cancelado = true;
                break;
            }
            if (re.estado == RespostaModBus::Falha) {
                bloco();
                continue;
            }
            if (re.estado == RespostaModBus::Excecao) {
                ocupado();
                continue;
            }
            for (int i = 0; i + 1 < re.dados.size(); i += 2)
                enderecos << ((quint8(re.dados[i]) << 8) | quint8(re.dados[i + 1]));
        }
        bool inteiro = true;
        for (int ender : enderecos) {
            const RespostaModBus ri = pede(a, ender, 17, 0, 0);
            if (parado()) {
                cancelado = true;
                break;
            }
            if (ri.estado == RespostaModBus::Falha) {
                bloco();
                inteiro = false;
                break;
            }
            if (ri.estado == RespostaModBus::Excecao) {
                ocupado();
                inteiro = false;
                break;
            }
            Dispositivo d{QString::fromLatin1(ri.dados.mid(0, 7)).trimmed(),
                          QString::fromLatin1(ri.dados.mid(14, 6)).trimmed(), ender, ipAcesso, portaAcesso};
            linha(QStringLiteral("- ") + TextoRes(kTxtRotuloRef) + d.ref + QStringLiteral(" - ") +
                  TextoRes(kTxtRotuloSerie) + d.serie + QStringLiteral(" - ") + TextoRes(kTxtRotuloEndereco) +
                  QString::number(ender));
            achados.append(d);
        }
        if (cancelado)
            break;
        if (inteiro) {
            linha(QString::fromLatin1(kTraco));
            linha({});
        }
        painel(kTxtLeituraOk);
    }
    if (cancelado) {
        linha(QStringLiteral("------------------"));
        linha(TextoRes(kTxtCancelada));
        linha(QStringLiteral("------------------"));
    }
    f.close();
    // The list opens in the desktop's viewer for text files.
    if (produziu && QFile::exists(nome))
        QDesktopServices::openUrl(QUrl::fromLocalFile(nome));
    encontrados_ = achados;
    ofereceCadastro(achados);
    botoesHabilitados_ = true;
}

QString QualificaGateway::arquivoDaLista()
{
    QString nome = escolheArquivo_ ? escolheArquivo_(TextoRes(kTxtSalvar), Caminhos::documentos(),
                                                     TextoRes(kTxtArquivosTexto).section(QLatin1Char('|'), 0, 0))
                                   : QString();
    if (!nome.isEmpty() && nome.right(4).compare(QLatin1String(".TXT"), Qt::CaseInsensitive) != 0)
        nome += QStringLiteral(".TXT");
    return nome;
}

// The devices found, registered after a Yes; each registered one is named.
void QualificaGateway::ofereceCadastro(const QList<Dispositivo>& achados)
{
    if (achados.isEmpty()
        || dialogos_.pergunta(TextoRes(kTxtCadastrar), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(kTxtAtencao),
                              Dialogos::Nenhuma, Dialogos::Nao) != Dialogos::Sim
        || !registra(achados))
        return;
    for (const Dispositivo& d : achados)
        if (!d.serie.isEmpty())
            dialogos_.pergunta(TextoRes(kTxtCadastrado) + QStringLiteral("\n") + d.ref + QStringLiteral(" - ") + d.serie,
                               Dialogos::SoOk, Dialogos::Informacao, TextoRes(kTxtAtencao));
}

bool QualificaGateway::registra(const QList<Dispositivo>& dispositivos)
{
    QSqlDatabase db = db_;
    if (!db.transaction())
        return false;
    QString erro;
    try {
        QList<QPair<QString, int>> enderecos;
        for (const Dispositivo& d : dispositivos)
            if (!enderecos.contains(qMakePair(d.ip, d.porta)))
                enderecos.append(qMakePair(d.ip, d.porta));
        QSqlQuery q(db);
        // Devices no longer behind a gateway lose its address.
        q.prepare(QStringLiteral("UPDATE EQUIP SET IP = '', PORTA = 0 WHERE IP = ? AND PORTA = ?"));
        for (const auto& e : enderecos) {
            q.addBindValue(e.first);
            q.addBindValue(e.second);
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        QSqlQuery busca(db), muda(db), novo(db);
        busca.prepare(QStringLiteral("SELECT CODIGO FROM EQUIP WHERE SERIE = ? AND REF = ?"));
        muda.prepare(QStringLiteral("UPDATE EQUIP SET ENDER = ?, MEIO = 'T', IP = ?, PORTA = ? WHERE CODIGO = ?"));
        novo.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, COD_INSTALA, ENDER, MEIO, IP, "
                                    "PORTA) VALUES (?, ?, ?, 'GT', 0, ?, 'T', ?, ?)"));
        for (const Dispositivo& d : dispositivos) {
            if (d.serie.isEmpty())
                continue;
            busca.addBindValue(d.serie);
            busca.addBindValue(d.ref);
            if (!busca.exec())
                throw std::runtime_error(busca.lastError().text().toStdString());
            if (busca.next()) {
                const QVariant codigo = busca.value(0);
                busca.finish();
                muda.addBindValue(d.ender);
                muda.addBindValue(d.ip);
                muda.addBindValue(d.porta);
                muda.addBindValue(codigo);
                if (!muda.exec())
                    throw std::runtime_error(muda.lastError().text().toStdString());
            } else {
                busca.finish();
                novo.addBindValue(ProximoCodigoEquip());
                novo.addBindValue(d.ref);
                novo.addBindValue(d.serie);
                novo.addBindValue(d.ender);
                novo.addBindValue(d.ip);
                novo.addBindValue(d.porta);
                if (!novo.exec())
                    throw std::runtime_error(novo.lastError().text().toStdString());
            }
        }
        if (!db.commit())
            throw std::runtime_error(db.lastError().text().toStdString());
        return true;
    } catch (const std::exception& e) {
        erro = QString::fromStdString(e.what());
    }
    db.rollback();
    dialogos_.pergunta(TextoRes(kTxtErroCadastro) + QStringLiteral("\n") + erro, Dialogos::SoOk,
                               Dialogos::Critico, TextoRes(kTxtAtencao));
    return false;
}

void QualificaGateway::Remove()
{
    // A command queued or running walks the list by its rows: the list stays as it is.
    if (iComando_ >= 0)
        return;
    QStringList series;
    for (const Gateway& g : gateways_)
        if (g.marcado)
            series << g.serie.trimmed();
    Dialogos& d = dialogos_;
    if (series.isEmpty()) {
        d.pergunta(TextoRes(kTxtNenhum), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(kTxtExclusao));
        return;
    }
    if (d.pergunta(TextoRes(kTxtExcluir), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(kTxtExclusao),
                   Dialogos::Nenhuma, Dialogos::Nao) != Dialogos::Sim)
        return;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM TBGATEWAY WHERE SERIE = ?"));
    for (const QString& s : series) {
        q.addBindValue(s);
        if (!q.exec()) {
            FalhaBanco(q, QStringLiteral("frmQlGateway, botRemover_Click"));
            break;
        }
    }
    EncheLista();
}
