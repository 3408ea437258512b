#include "CopiaBanco.h"

#include "Cabine.h"
#include "EscritorCabine.h"
#include "Caminhos.h"
#include "Configuracao.h"
#include "Relogio.h"
#include "Sistema.h"
#include "Textos.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <unistd.h>


namespace modArquivo {

namespace {

constexpr int kTxtBackup = 22020;
constexpr int kTxtCompacta = 22021;
constexpr int kTxtDescompacta = 22023;
constexpr int kTxtConfere = 22024;
constexpr int kTxtGuardaAnterior = 22025;
constexpr int kTxtRestaura = 22026;
constexpr int kTxtSemCriacao = 22028;
constexpr int kTxtNaoAlterado = 22029;
constexpr int kTxtRecolocado = 22030;
constexpr int kTxtPerdido = 22031;
constexpr int kTxtRecoloca = 22032;
constexpr int kTxtInterrompidaAntes = 22033;
constexpr int kTxtTrocaConcluida = 22034;
constexpr int kTxtTrocaDesfeita = 22035;
constexpr int kTxtTrocaFalhou = 22036;
constexpr int kTxtInacabada = 22037;
constexpr int kTxtIncompleto = 22038;
constexpr int kTxtRecolocadoDe = 22039;
constexpr int kTxtPreparaTroca = 22040;
constexpr int kTxtSemRecolocar = 22043;
constexpr int kTxtCancelado = 790;
constexpr int kTxtUsoExclusivo = 410;
constexpr int kTxtUsuarioRecusado = 22400;
constexpr int kTxtServidorNaoResponde = 22401;

constexpr int kTxtOcupado = 22046;

// How long a put-back waits for a server that stopped answering or still holds the
// database.
constexpr qint64 kEsperaRecolocacaoMs = 60000;
// How long a start's look at the database waits for another attachment that holds one the
// engine lets a single attachment into.
constexpr qint64 kEsperaOcupadoMs = 10000;

qint64 Tamanho(const QString& caminho)
{
    const QFileInfo fi(caminho);
    if (!fi.isDir())
        return fi.exists() ? fi.size() : 0;
    qint64 n = 0;
    QDirIterator it(caminho, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        n += it.fileInfo().size();
    }
    return n;
}

QString Mb(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

void Andamento::etapa(int texto, qint64 total, const QString& observado)
{
    QMutexLocker trava(&mutex_);
    quadro_ = Quadro{texto, 0, total, QString()};
    observado_ = observado;
}

void Andamento::feito(qint64 bytes)
{
    QMutexLocker trava(&mutex_);
    quadro_.feito = bytes;
}

void Andamento::linha(const QString& linha)
{
    QMutexLocker trava(&mutex_);
    quadro_.linha = linha;
}

Andamento::Quadro Andamento::quadro() const
{
    Quadro q;
    QString observado;
    {
        QMutexLocker trava(&mutex_);
        q = quadro_;
        observado = observado_;
    }
    if (!observado.isEmpty())
        q.feito = Tamanho(observado);
    return q;
}

QString Andamento::Texto(const Quadro& q)
{
    if (q.texto == 0)
        return QString();
    QString t = TextoRes(q.texto);
    if (t.contains(QLatin1String("%2")))
        t = t.arg(Mb(q.feito), Mb(q.total));
    else if (t.contains(QLatin1String("%1")))
        t = t.arg(Mb(q.feito));
    if (!q.linha.isEmpty())
        t += QLatin1Char('\n') + q.linha;
    return t;
}

QString TextoDesfecho(const DesfechoCopia& d, const AcessoServico& acesso)
{
    switch (d.falha) {
    case FalhaServico::Recusado:
        return TextoRes(kTxtUsuarioRecusado).arg(acesso.servidor, acesso.usuario);
    case FalhaServico::Inacessivel:
        return TextoRes(kTxtServidorNaoResponde).arg(acesso.servidor);
    case FalhaServico::SemCriacao:
        return TextoRes(kTxtSemCriacao).arg(acesso.usuario, acesso.servidor);
    case FalhaServico::EmUso:
        return TextoRes(kTxtUsoExclusivo);
    case FalhaServico::Cancelado:
        return TextoRes(kTxtCancelado);
    default:
        return d.erro;
    }
}

DesfechoCopia BackupEmCabine(const AcessoServico& acesso, const QString& banco, const QString& pastaTrabalho,
                        const QString& nomeCabine, const QString& pastaDestino, Andamento& andamento,
                        const std::atomic<bool>& parar)
{
    DesfechoCopia d;
    const auto cancelado = [&parar] { return parar.load(); };
    auto falha = [&d, &parar](FalhaServico f, const QString& erro) {
        d.falha = parar.load() ? FalhaServico::Cancelado : f;
        d.erro = erro;
        return d;
    };
    const QString pasta = CriaPastaPrivada(pastaTrabalho, QStringLiteral("bkp-"));
    if (pasta.isEmpty())
        return falha(FalhaServico::Outra, TextoRes(460) + QLatin1Char('\'') + pastaTrabalho + QLatin1Char('\''));
    struct Remove {
        QString pasta;
        ~Remove()
        {
            // An engine's backup that was stopped may still be creating its file as the
            // folder goes (the service ends on its own thread after we let go of it): the
            // file made between the listing and the folder's removal is taken on a second
            // pass. Once the folder is gone the engine cannot make it again.
            for (int i = 0; i < 40 && !QDir(pasta).removeRecursively() && QFileInfo::exists(pasta); ++i)
                QThread::msleep(50);
        }
    } remove{pasta};
    // the backup is kept in the cabinet under the cabinet's own name
    const QString fbk = QDir(pasta).filePath(QFileInfo(nomeCabine).completeBaseName() + QStringLiteral(".fbk"));
    // The cabinet is written at its destination under a name of its own, and takes its name
    // only once it has been read back whole; another archive of that name is never replaced.
    const QString alvo = QDir(pastaDestino).filePath(nomeCabine);
    if (!QDir().mkpath(pastaDestino))
        return falha(FalhaServico::Outra, TextoRes(575) + QLatin1Char('\n') + TextoRes(580));
    if (QFileInfo::exists(alvo))
        return falha(FalhaServico::Outra, TextoRes(20661).arg(alvo));
    const QString parcial = alvo + QStringLiteral(".part");

    // The cabinet is packed as the engine writes the backup: the engine's backup and the
    // packing overlap, and what is left to pack once the engine ends is its last lots.
    andamento.etapa(kTxtBackup, 0, fbk);
    QString erro;
    // noted first: a run killed from here on leaves a file the next start removes
    const AnotaParcial nota(pastaTrabalho, parcial);
    CabineCrescente cabine(parcial, fbk, Cabine::LimiteTamanho, cancelado);
    // a packing that failed (a full disk, the limit passed) stops the engine's backup
    const auto parado = [&parar, &cabine] { return parar.load() || cabine.falhou(); };
    ServicosBanco s(acesso);
    if (!s.Backup(banco, fbk, parado, [&andamento](qint64, const QString& linha) {
            if (!linha.isEmpty())
                andamento.linha(linha);
        })) {
        const bool empacotamento = cabine.falhou(&erro);
        cabine.abandona();
        if (empacotamento && !parar)
            return falha(FalhaServico::Outra, erro);
        return falha(s.falha(), s.erro());
    }
    if (parar)
        return falha(FalhaServico::Cancelado, QString());
    // the rest of the packing, then the cabinet read back from its disk
    andamento.etapa(kTxtCompacta, 0, parcial);
    const bool compactado = cabine.conclui(&erro);
    QFile::remove(fbk);
    if (!compactado)
        return falha(FalhaServico::Outra, erro);
    const bool conferido = ConfereCabine(parcial, &erro);
    if (!conferido || parar) {
        QFile::remove(parcial);
        return falha(conferido ? FalhaServico::Cancelado : FalhaServico::Outra, conferido ? QString() : erro);
    }
    if (!QFile::rename(parcial, alvo)) {
        QFile::remove(parcial);
        return falha(FalhaServico::Outra, TextoRes(124) + alvo + QLatin1Char('\''));
    }
    d.ok = true;
    return d;
}

RestauracaoBackup::RestauracaoBackup(const AcessoServico& acesso, const QString& vivo, const QString& versaoPrograma,
                                     Andamento& andamento)
    : acesso_(acesso), vivo_(vivo), versao_(versaoPrograma), novo_(ArquivoRestaurando(vivo)),
      andamento_(andamento)
{
    if (!embutido())
        anterior_ = vivo + QStringLiteral(".anterior-")
                    + Relogio::atual().agora().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".fbk");
}

RestauracaoBackup::~RestauracaoBackup()
{
    if (embutido())
        QFile::remove(novo_);
    if (!pasta_.isEmpty())
        QDir(pasta_).removeRecursively();
}

bool RestauracaoBackup::falha(const ServicosBanco& s)
{
    desfecho_.ok = false;
    desfecho_.falha = s.falha();
    desfecho_.erro = s.erro();
    return false;
}

bool RestauracaoBackup::falha(const QString& erro)
{
    desfecho_.ok = false;
    desfecho_.falha = FalhaServico::Outra;
    desfecho_.erro = erro;
    return false;
}

bool RestauracaoBackup::prepara(const QString& cabine, const QString& pastaTrabalho, const std::atomic<bool>& parar)
{
    const auto cancelado = [&parar] { return parar.load(); };
    const auto mostra = [this](qint64 bytes, const QString& linha) {
        andamento_.feito(bytes);
        if (!linha.isEmpty())
            andamento_.linha(linha);
    };
    pasta_ = CriaPastaPrivada(pastaTrabalho, QStringLiteral("res-"));
    if (pasta_.isEmpty())
        return falha(TextoRes(460) + QLatin1Char('\'') + pastaTrabalho + QLatin1Char('\''));
    QList<ItemCabine> itens;
    QString erro;
    if (!Cabine::Lista(cabine, &itens, &erro) || itens.size() != 1)
        return falha(erro.isEmpty() ? TextoRes(529) : erro);
    andamento_.etapa(kTxtDescompacta, itens[0].tamanho, pasta_);
    Cabine::Extracao ex;
    if (!Cabine::Extrai(cabine, {itens[0].nome}, pasta_, &ex, &erro, Cabine::LimiteTamanho, cancelado)) {
        falha(erro);
        if (parar)
            desfecho_.falha = FalhaServico::Cancelado;
        return false;
    }
    fbk_ = ex.arquivos.first();
    const qint64 tamanho = QFileInfo(fbk_).size();
    ServicosBanco s(acesso_);
    if (embutido()) {
        QFile::remove(novo_);
        andamento_.etapa(kTxtRestaura, tamanho);
        const bool restaurado = s.Restaura(fbk_, novo_, cancelado, mostra);
        // the backup's copy goes here, on the run's thread: removing a file of a site's
        // size takes the system a while, and the window's thread must not wait for it
        QFile::remove(fbk_);
        if (!restaurado)
            return falha(s);
        if (!VerificaRestaurado(novo_, versao_, &erro)) {
            QFile::remove(novo_);
            return falha(erro);
        }
        return true;
    }
    // Restored whole beside the live database and checked there: what decides is read from
    // the backup's own rows, and this user may create a database there.
    if (!s.Remove(novo_))
        return falha(s);  // one a killed run left, that cannot go
    // noted first: a run killed from here on leaves a database the next start drops
    const AnotaBancoAoLado nota(pastaTrabalho, acesso_, novo_);
    struct Remove {
        ServicosBanco& s;
        const QString& banco;
        ~Remove() { s.Remove(banco); }
    } remove{s, novo_};
    andamento_.etapa(kTxtConfere, tamanho);
    const bool restaurado = s.Restaura(fbk_, novo_, cancelado, mostra);
    QFile::remove(fbk_);  // its room serves the next copy
    if (!restaurado)
        return falha(s);
    if (!VerificaRestaurado(novo_, versao_, &erro, acesso_))
        return falha(erro);
    if (parar) {
        desfecho_ = {false, FalhaServico::Cancelado, QString()};
        return false;
    }
    // What goes over the live database is the backup of that one, marked: until the
    // restore's last step takes the mark off, what it restored is known unfinished.
    marcado_ = QDir(pasta_).filePath(QStringLiteral("marcado.fbk"));
    andamento_.etapa(kTxtPreparaTroca, 0, marcado_);
    if (!PoeMarcaRestauracao(acesso_, novo_, anterior_, &erro))
        return falha(erro);
    if (!s.Backup(novo_, marcado_, cancelado, mostra))
        return falha(s);
    if (!s.Remove(novo_))
        return falha(s);
    // The live database's own backup on the server, marked the same way (a put-back of it
    // is unfinished until it is checked); the live database itself keeps no mark.
    // The mark takes the place of a workstation's request for the database alone (the
    // collector service keeps away from a marked database too); the request comes back
    // after it, for the restore over the database.
    const bool pedido = LeMarcaRestauracao(acesso_, vivo_).pedido();
    if (!PoeMarcaRestauracao(acesso_, vivo_, anterior_, &erro))
        return falha(erro);
    andamento_.etapa(kTxtGuardaAnterior);
    const bool guardado = s.BackupNoMotor(vivo_, anterior_, cancelado, mostra);
    TiraMarcaRestauracao(acesso_, vivo_);
    if (pedido)
        PedeUsoExclusivo(acesso_, vivo_);
    if (!guardado)
        return falha(s);
    marcaVivo_ = s.MarcaCriacao(vivo_);
    if (marcaVivo_ < 0)
        return falha(s);
    return true;
}

bool RestauracaoBackup::substitui()
{
    desfecho_ = {};
    if (embutido()) {
        QString erro;
        if (!TrocaBanco(vivo_, novo_, &anterior_, &erro))
            return falha(erro);
        desfecho_.ok = true;
        return true;
    }
    const auto mostra = [this](qint64 bytes, const QString& linha) {
        andamento_.feito(bytes);
        if (!linha.isEmpty())
            andamento_.linha(linha);
    };
    // the marked backup goes once this step ends, whatever its end, on the run's thread
    struct Remove {
        const QString& arquivo;
        ~Remove() { QFile::remove(arquivo); }
    } remove{marcado_};
    ServicosBanco s(acesso_);
    andamento_.etapa(kTxtRestaura, QFileInfo(marcado_).size());
    QString erro;
    bool restaurado = s.Restaura(marcado_, vivo_, {}, mostra, OpcoesRestauracao{true, false});
    // Refused for another attachment before anything was dropped: a collector service
    // that saw the request lets go within a few seconds.
    QElapsedTimer emUso;
    emUso.start();
    while (!restaurado && s.falha() == FalhaServico::EmUso && emUso.elapsed() < kEsperaRecolocacaoMs
           && s.MarcaCriacao(vivo_) == marcaVivo_) {
        QThread::msleep(1000);
        restaurado = s.Restaura(marcado_, vivo_, {}, mostra, OpcoesRestauracao{true, false});
    }
    if (!restaurado)
        falha(s);
    else if (!VerificaRestaurado(vivo_, versao_, &erro, acesso_) || !TiraMarcaRestauracao(acesso_, vivo_, &erro))
        falha(erro);
    else {
        desfecho_.ok = true;
        return true;
    }
    // Refused before the engine dropped it (another attachment), the live database is
    // the one it was; otherwise its kept backup goes back in its place, and stays marked
    // unfinished unless it is checked whole.
    // A server that stopped answering, or still holds the database for the restore that
    // failed, is waited for a while: the put-back is tried again.
    ServicosBanco outro(acesso_);
    QElapsedTimer espera;
    espera.start();
    for (;;) {
        const qint64 marca = outro.MarcaCriacao(vivo_);
        if (marca == marcaVivo_)
            return false;
        andamento_.etapa(kTxtRecoloca);
        if (outro.RestauraDoMotor(anterior_, vivo_, OpcoesRestauracao{true, false}, mostra)
            && VerificaRestaurado(vivo_, versao_, nullptr, acesso_) && TiraMarcaRestauracao(acesso_, vivo_)) {
            situacao_ = Situacao::Recolocada;
            return false;
        }
        const bool passageira = outro.falha() == FalhaServico::Inacessivel || outro.falha() == FalhaServico::EmUso;
        if (!passageira || espera.elapsed() > kEsperaRecolocacaoMs)
            break;
        QThread::msleep(1000);
    }
    situacao_ = Situacao::Perdida;
    return false;
}

QString RestauracaoBackup::texto() const
{
    if (desfecho_.ok)
        return QString();
    const QString t = TextoDesfecho(desfecho_, acesso_);
    if (desfecho_.falha == FalhaServico::Cancelado)
        return t;
    switch (situacao_) {
    case Situacao::Intacta:
        return t + QStringLiteral("\n\n") + TextoRes(kTxtNaoAlterado);
    case Situacao::Recolocada:
        return t + QStringLiteral("\n\n") + TextoRes(kTxtRecolocado);
    case Situacao::Perdida:
        break;
    }
    return t + QStringLiteral("\n\n") + TextoRes(kTxtPerdido).arg(anterior_);
}

}  // namespace modArquivo

namespace modArquivo {

ExameRestauracao::ExameRestauracao(const AcessoServico& acesso, const QString& vivo, const QString& versaoPrograma,
                                   const QString& pendente)
    : acesso_(acesso), vivo_(vivo), versao_(versaoPrograma), pendente_(pendente)
{
}

namespace {
QString ChavePendente(const AcessoServico& acesso, const QString& vivo)
{
    return acesso.servidor.trimmed() + QLatin1Char(':') + vivo;
}
}  // namespace

QString RestauracaoPendente(const AcessoServico& acesso, const QString& vivo)
{
    const QString nota = LeConfig(QStringLiteral("Restauracao"), QStringLiteral("Pendente"));
    const QString chave = ChavePendente(acesso, vivo) + QLatin1Char('|');
    return nota.startsWith(chave) ? nota.mid(chave.size()) : QString();
}

void AnotaRestauracaoPendente(const AcessoServico& acesso, const QString& vivo, const QString& anterior)
{
    GravaConfig(QStringLiteral("Restauracao"), QStringLiteral("Pendente"),
                anterior.isEmpty() ? QString() : ChavePendente(acesso, vivo) + QLatin1Char('|') + anterior);
}

ExameRestauracao::Achado ExameRestauracao::examina()
{
    achado_ = Achado::Nada;
    examinado_ = false;
    anterior_.clear();
    detalhe_.clear();
    if (acesso_.servidor.trimmed().isEmpty()) {
        const RetomadaTroca r = RetomaTroca(vivo_, versao_);
        anterior_ = r.anterior;
        detalhe_ = r.erro;
        switch (r.situacao) {
        case RetomadaTroca::Nada: break;
        case RetomadaTroca::Concluida: achado_ = Achado::TrocaConcluida; break;
        case RetomadaTroca::Desfeita: achado_ = Achado::TrocaDesfeita; break;
        case RetomadaTroca::Falhou: achado_ = Achado::TrocaFalhou; return achado_;
        }
        if (!QFileInfo::exists(vivo_)) {
            examinado_ = true;
            return achado_;
        }
    }
    bool anexado = false;
    MarcaRestauracao m = LeMarcaRestauracao(acesso_, vivo_, &anexado);
    // A database the engine lets one attachment at a time into, held by another program
    // for a moment (the collector service looking at it): looked at again for a while.
    QElapsedTimer espera;
    espera.start();
    while (!anexado && m.ocupado && espera.elapsed() < kEsperaOcupadoMs) {
        QThread::msleep(200);
        m = LeMarcaRestauracao(acesso_, vivo_, &anexado);
    }
    if (!anexado && m.ocupado) {
        // not examined: said, never opened, and the workstation's note of a kept copy stays
        achado_ = Achado::Ocupado;
        return achado_;
    }
    examinado_ = anexado || (m.ausente && !pendente_.isEmpty());
    if (!anexado && !(m.ausente && !pendente_.isEmpty()))
        return achado_;  // the opening says why, as always
    if (!anexado || (!m.presente && !m.incompleto.isEmpty() && !pendente_.isEmpty())) {
        // gone, or not whole, after a restore over it this workstation began
        achado_ = Achado::Inacabada;
        anterior_ = pendente_;
        detalhe_ = anexado ? m.incompleto : TextoRes(22096);
    } else if (m.inacabada()) {
        achado_ = Achado::Inacabada;
        anterior_ = m.anterior;
        detalhe_ = m.incompleto;
    } else if (m.presente) {
        // put on the live database for its kept backup, by a run stopped before it took
        // it off: the database is the one it was
        TiraMarcaRestauracao(acesso_, vivo_);
        if (achado_ == Achado::Nada)
            achado_ = Achado::TrocaDesfeita;
    } else if (m.indicesInativos > 0) {
        achado_ = Achado::Incompleto;
        detalhe_ = m.incompleto;
    }
    return achado_;
}

bool ExameRestauracao::podeAbrir() const
{
    return achado_ == Achado::Nada || achado_ == Achado::TrocaConcluida || achado_ == Achado::TrocaDesfeita
           || recolocado_;
}

QString ExameRestauracao::texto() const
{
    switch (achado_) {
    case Achado::Nada: return QString();
    case Achado::TrocaConcluida: return TextoRes(kTxtTrocaConcluida).arg(anterior_);
    case Achado::TrocaDesfeita:
        return acesso_.servidor.trimmed().isEmpty() ? TextoRes(kTxtTrocaDesfeita) : TextoRes(kTxtInterrompidaAntes);
    case Achado::TrocaFalhou: return TextoRes(kTxtTrocaFalhou).arg(detalhe_, anterior_);
    case Achado::Inacabada:
        return anterior_.isEmpty() ? TextoRes(kTxtIncompleto).arg(vivo_, detalhe_)
                                   : TextoRes(kTxtInacabada).arg(vivo_, anterior_);
    case Achado::Incompleto: return TextoRes(kTxtIncompleto).arg(vivo_, detalhe_);
    case Achado::Ocupado: return TextoRes(kTxtOcupado).arg(vivo_);
    }
    return QString();
}

bool ExameRestauracao::recoloca()
{
    if (achado_ != Achado::Inacabada || anterior_.isEmpty())
        return false;
    ServicosBanco s(acesso_);
    QString erro;
    // Another attachment in the way (the collector service's look at the database) is
    // gone within moments: the put-back is tried again for a while.
    bool restaurado = s.RestauraDoMotor(anterior_, vivo_, OpcoesRestauracao{true, false});
    QElapsedTimer espera;
    espera.start();
    while (!restaurado && s.falha() == FalhaServico::EmUso && espera.elapsed() < kEsperaRecolocacaoMs) {
        QThread::msleep(500);
        restaurado = s.RestauraDoMotor(anterior_, vivo_, OpcoesRestauracao{true, false});
    }
    recolocado_ = restaurado && VerificaRestaurado(vivo_, versao_, &erro, acesso_)
                  && TiraMarcaRestauracao(acesso_, vivo_, &erro);
    detalhe_ = recolocado_ ? QString() : (s.erro().isEmpty() ? erro : s.erro());
    return recolocado_;
}

QString ExameRestauracao::textoRecolocacao() const
{
    return recolocado_ ? TextoRes(kTxtRecolocadoDe).arg(anterior_) : TextoRes(kTxtSemRecolocar).arg(detalhe_, anterior_);
}

}  // namespace modArquivo

namespace modArquivo {

namespace {
const QString kSufixoAoLado = QStringLiteral(".restaurando");
}

AnotaBancoAoLado::AnotaBancoAoLado(const QString& pastaMae, const AcessoServico& acesso, const QString& banco)
{
    const QString pasta = pastaMae.isEmpty() ? Caminhos::trabalho() : pastaMae;
    if (!QDir().mkpath(pasta))
        return;
    QByteArray modelo = QFile::encodeName(
        QDir(pasta).filePath(QStringLiteral("rest-q%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0)
        return;
    const QByteArray texto = (acesso.servidor.trimmed() + QLatin1Char('\n') + acesso.usuario + QLatin1Char('\n') + banco
                              + QLatin1Char('\n'))
                                 .toUtf8();
    const bool escrito = ::write(fd, texto.constData(), size_t(texto.size())) == texto.size() && ::fsync(fd) == 0;
    ::close(fd);
    nota_ = QFile::decodeName(modelo);
    if (!escrito) {
        QFile::remove(nota_);
        nota_.clear();
    }
}

AnotaBancoAoLado::~AnotaBancoAoLado()
{
    if (!nota_.isEmpty())
        QFile::remove(nota_);
}

int ApagaBancosAoLado(const AcessoServico& acesso, const QString& pastaMae)
{
    if (acesso.servidor.trimmed().isEmpty())
        return 0;  // embedded, the start's swap check removes what a restore left beside
    const QDir pasta(pastaMae.isEmpty() ? Caminhos::trabalho() : pastaMae);
    static const QRegularExpression marca(QStringLiteral("^rest-q(\\d+)-[A-Za-z0-9]{6}$"));
    int apagados = 0;
    for (const QFileInfo& fi : pasta.entryInfoList({QStringLiteral("rest-q*")}, QDir::Files | QDir::Hidden)) {
        const auto m = marca.match(fi.fileName());
        bool ok = false;
        const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
        if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid() || ProcessoVivo(pid) || fi.isSymLink())
            continue;
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QStringList linhas = QString::fromUtf8(f.read(64 * 1024)).split(QLatin1Char('\n'));
        f.close();
        const QString banco = linhas.value(2);
        // only a database beside another, on the server and as the user of these settings
        if (linhas.value(0) != acesso.servidor.trimmed() || linhas.value(1) != acesso.usuario
            || !banco.endsWith(kSufixoAoLado) || banco.size() <= kSufixoAoLado.size())
            continue;
        ServicosBanco s(acesso);
        if (s.Remove(banco)) {
            QFile::remove(fi.filePath());
            ++apagados;
        }
    }
    return apagados;
}

}  // namespace modArquivo
