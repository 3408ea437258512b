#include "ModelosEquipamento.h"

#include "Banco.h"
#include "Estrutura.h"
#include "Transacoes.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <mutex>

namespace Modelos {

namespace {

// What each model has beyond its row. A new model: its row in the structure script,
// and its line here (an empty one when it has nothing of its own).
const QList<QPair<const char*, Capacidades>>& Tabela()
{
    static const QList<QPair<const char*, Capacidades>> t = {
        {"KM4100T", {.forma = {3, 3}}},
        {"KM4130T", {.forma = {3, 3}}},
        {"KM4150T", {.varianteBidirecional = true, .areaConsumo = true}},
        {"KM4300T", {.varianteBidirecional = true, .areaConsumo = true, .entradasDigitais = 2, .ponteira500 = true,
                     .forma = {3, 3}}},
        {"KM4350T", {.varianteBidirecional = true, .areaConsumo = true, .entradasDigitais = 2, .forma = {2, 3}}},
        {"KM4300C", {.areaConsumo = true, .planoSemMemoria = true}},
        {"KM4800T", {.coletaSemMemoria = true, .planoSemMemoria = true, .entradasDigitais = 4,
                     .semMedicaoPropria = true}},
        {"KM5600T", {.gateway = true}},
        {"KM7200C", {.controladorBancos = true, .kvarEm32avos = true, .semTempoEntreRegistros = true,
                     .semCodigo = true, .semFrequencia = true, .harmonicasAte7 = true, .forma = {0, 2}}},
        {"KM7300C", {.controladorBancos = true, .bancosSemComando = true, .kvarEm32avos = true,
                     .semTempoEntreRegistros = true, .varianteF = true, .semCodigo = true, .semFrequencia = true,
                     .harmonicasAte7 = true, .forma = {0, 2}}},
        {"KM7400C", {.controladorBancos = true, .bancosSemComando = true, .kvarEm32avos = true,
                     .semTempoEntreRegistros = true, .modosMedicao = true, .semCodigo = true,
                     .semFrequencia = true, .semTensaoHarmonica = true, .harmonicasAte7 = true, .forma = {0, 3}}},
        {"KM7600C", {.integrador = true, .varianteA = true, .potenciaInstalada = {"2.02", true}, .forma = {1, 3}}},
        {"KM7700C", {.tcNeutro = true}},
        {"KM7800C", {.programaProprio = true, .relesRL = true, .energiaBidirecional = true,
                     .coletaPorContadores = true, .coletaSemMemoria = true, .planoSemMemoria = true,
                     .forma = {5, 3}}},
        {"KM8100W", {}},
        {"KM8200R", {.semCodigo = true, .semFrequencia = true, .harmonicasAte7 = true}},
        {"KM8300R", {.kvarEm32avos = true, .semTempoEntreRegistros = true, .semFrequencia = true,
                     .semTensaoHarmonica = true, .harmonicasAte7 = true, .forma = {2, 3}}},
        {"KM8330R", {.kvarEm32avos = true, .forma = {2, 3}}},
        {"KM8350R", {.varianteBidirecional = true, .areaConsumo = true, .entradasDigitais = 2,
                     .kwAlto = {"8.10", true}, .feriados = {"8.02", true}, .forma = {2, 3}}},
        {"KM8400R", {.harmonicasAte7 = true}},
        {"KM8500R", {.forma = {2, 3}}},
        {"KM8510T", {.coletaSemMemoria = true, .planoSemMemoria = true, .painelConsumo = true}},
        {"KM8530R", {.varianteBidirecional = true, .areaConsumo = true, .entradasDigitais = 2, .forma = {2, 3}}},
        {"KM8700R", {.memoriaPorModo = true, .escala = {"3.00", false}, .ponteiraFixa = {"3.00", false},
                     .ponteiraTabela = {"4.00", true}, .geracao = {"6.01", true}, .forma = {4, 3}}},
        {"RTA840", {.semFrequencia = true, .semTensaoHarmonica = true, .harmonicasAte7 = true}},
    };
    return t;
}

// The firmware series the code names by a pattern; they answer for any name they match.
const QList<Serie>& Series()
{
    static const QList<Serie> s = {
        {"KM41??T", {"3.00", false}, {"3.00", false}},
        {"KM85??R", {"2.00", true}, {"2.20", true}},
        {"KM4800", {}, {}, true},
    };
    return s;
}

// The consumption area of the "D" variants.
constexpr AreaMemoria kAreaConsumo{8737, 417};

// The name's first characters, as many as the pattern has, match it ('?': any character).
bool ConferePadrao(const QString& nome, const char* padrao)
{
    const QLatin1String p(padrao);
    if (nome.size() < p.size())
        return false;
    for (qsizetype i = 0; i < p.size(); ++i)
        if (p.at(i) != QLatin1Char('?') && p.at(i) != nome.at(i))
            return false;
    return true;
}

// The calibrator's reading of a pattern: its first four characters and its last one.
bool ConfereInicioFim(const QString& nome, const char* padrao)
{
    const QLatin1String p(padrao);
    return p.size() > 4 && nome.left(4) == p.left(4) && nome.endsWith(p.back());
}

// Version text as a number: "10.00" -> 10.0, "6.01" -> 6.01; the leading digits and one
// decimal part only, so "6.01b" still reads 6.01.
double VersaoNumero(const QString& texto)
{
    const QString t = texto.trimmed();
    int i = 0;
    while (i < t.size() && (t.at(i).isDigit() || t.at(i) == u'.' || t.at(i) == u','))
        ++i;
    QString n = t.left(i);
    n.replace(u',', u'.');
    const int ponto = n.indexOf(u'.');
    if (ponto >= 0) {
        const int segundo = n.indexOf(u'.', ponto + 1);
        if (segundo >= 0)
            n.truncate(segundo);
    }
    return n.toDouble();
}

// The values of "INSERT INTO T (a, b) VALUES (1, 'x')": numbers, texts ('' inside a
// text is one quote) and NULL.
QList<QVariant> Valores(const QString& s, qsizetype& i)
{
    QList<QVariant> r;
    while (i < s.size()) {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        if (i >= s.size() || s.at(i) == u')')
            break;
        if (s.at(i) == u'\'') {
            QString t;
            ++i;
            while (i < s.size()) {
                if (s.at(i) == u'\'') {
                    if (i + 1 < s.size() && s.at(i + 1) == u'\'') {
                        t += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t += s.at(i++);
            }
            r << t;
        } else {
            const qsizetype fim = [&] {
                qsizetype j = i;
                while (j < s.size() && s.at(j) != u',' && s.at(j) != u')')
                    ++j;
                return j;
            }();
            const QString t = s.mid(i, fim - i).trimmed();
            bool ok = false;
            const qlonglong n = t.toLongLong(&ok);
            if (ok)
                r << n;
            else if (t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                r << QVariant();
            else
                r << t.toDouble();
            i = fim;
        }
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        if (i < s.size() && s.at(i) == u',')
            ++i;
    }
    return r;
}

const Capacidades& Nenhuma()
{
    static const Capacidades c;
    return c;
}

// A code as the database compares it: blanks at its end do not count.
QString SemBrancosAoFim(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

}  // namespace

int ComparaVersoes(const QString& a, const QString& b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const int n = std::max(pa.size(), pb.size());
    for (int i = 0; i < n; ++i) {
        const long long x = i < pa.size() ? pa.at(i).trimmed().toLongLong() : 0;
        const long long y = i < pb.size() ? pb.at(i).trimmed().toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool Limiar::atingido(const QString& v) const
{
    const int c = ComparaVersoes(v, QLatin1String(versao));
    return inclusivo ? c >= 0 : c > 0;
}

bool Limiar::atingidoComoTexto(const QString& v) const
{
    const int c = v.compare(QLatin1String(versao));
    return inclusivo ? c >= 0 : c > 0;
}

int LinhaModelo::inteiro(const char* coluna) const { return campos.value(QLatin1String(coluna)).toInt(); }
QString LinhaModelo::texto(const char* coluna) const { return campos.value(QLatin1String(coluna)).toString(); }

struct Modelo::Ficha {
    QString codigo;
    Capacidades cap;
};

const QHash<QString, Modelo::Ficha>& CatalogoModelos::Fichas()
{
    static const QHash<QString, Modelo::Ficha> f = [] {
        QHash<QString, Modelo::Ficha> r;
        for (const auto& [codigo, c] : Tabela()) {
            // two lines of one model: which one a question met would be chance
            if (r.contains(QLatin1String(codigo)))
                qFatal("the model %s has two lines of capabilities", codigo);
            r.insert(QLatin1String(codigo), Modelo::Ficha{QLatin1String(codigo), c});
        }
        return r;
    }();
    return f;
}

const Capacidades& Modelo::cap() const { return ficha_ ? ficha_->cap : Nenhuma(); }

QString Modelo::codigo() const
{
    return ficha_ ? ficha_->codigo : linha_ ? SemBrancosAoFim(linha_->ref) : QString();
}

int Modelo::familia() const { return linha() ? linha()->inteiro("TIPOEQUIP") : 0; }
int Modelo::fases() const { return linha() ? linha()->inteiro("FASE") : 0; }
bool Modelo::portatil() const { return linha() && linha()->inteiro("PORTATIL") != 0; }
bool Modelo::relogio() const { return linha() && linha()->inteiro("RELOGIO") != 0; }
bool Modelo::coletaRegistros() const { return linha() && linha()->inteiro("COLETAREG") != 0; }
int Modelo::saidas() const { return linha() ? linha()->inteiro("SAIDAS") : 0; }
AreaMemoria Modelo::grandezas() const
{
    return linha() ? AreaMemoria{linha()->inteiro("GRAND_EI"), linha()->inteiro("GRAND_QR")} : AreaMemoria{};
}
AreaMemoria Modelo::ocorrencias() const
{
    return linha() ? AreaMemoria{linha()->inteiro("OCORRE_EI"), linha()->inteiro("OCORRE_QR")} : AreaMemoria{};
}
AreaMemoria Modelo::harmonicas() const
{
    return linha() ? AreaMemoria{linha()->inteiro("CH_EI"), linha()->inteiro("CH_QR")} : AreaMemoria{};
}
bool Modelo::mede(const char* coluna) const
{
    return linha() && linha()->texto(coluna).trimmed().toUpper() == QLatin1String("M");
}
QString Modelo::eventoFalta() const { return linha() ? linha()->texto("EVEFALTA") : QString(); }
QString Modelo::eventoRetorno() const { return linha() ? linha()->texto("EVERETORNO") : QString(); }
QString Modelo::eventoInicio() const { return linha() ? linha()->texto("EVESTART").trimmed() : QString(); }
QString Modelo::eventoFim() const { return linha() ? linha()->texto("EVEEND").trimmed() : QString(); }
int Modelo::velocidade() const { return linha() ? linha()->inteiro("VELOC") : 0; }
bool Modelo::alarmesProgramaveis() const { return linha() && linha()->inteiro("ALARMESP") != 0; }
bool Modelo::ondaTensao() const { return linha() && linha()->inteiro("CH_T_MO") != 0; }
bool Modelo::ondaCorrente() const { return linha() && linha()->inteiro("CH_C_MO") != 0; }
int Modelo::amostrasTensao() const { return linha() ? linha()->inteiro("CH_T_M") : 0; }
int Modelo::amostrasCorrente() const { return linha() ? linha()->inteiro("CH_C_M") : 0; }
int Modelo::amostrasRegistro() const { return linha() ? linha()->inteiro("CH_T_R") : 0; }

bool Modelo::integrador() const { return cap().integrador; }
bool Modelo::varianteA(const QString& serie) const { return cap().varianteA && serie.endsWith(QLatin1Char('A')); }
bool Modelo::tcNeutro() const { return cap().tcNeutro; }
bool Modelo::energiaBidirecional() const { return cap().energiaBidirecional; }
bool Modelo::varianteBidirecional(const QString& serie) const
{
    return cap().varianteBidirecional && serie.endsWith(QLatin1Char('D'));
}
AreaMemoria Modelo::areaConsumo(const QString& serie) const
{
    return cap().areaConsumo && serie.endsWith(QLatin1Char('D')) ? kAreaConsumo : AreaMemoria{};
}
bool Modelo::tpPrimarioSecundario(const QString& final) const
{
    return cap().varianteF && final.endsWith(QLatin1Char('F'));
}
bool Modelo::ponteira500() const { return cap().ponteira500; }

bool Modelo::escalaCorrente(const QString& versao) const
{
    const Limiar l = cap().escala.existe() ? cap().escala : serie_ ? serie_->escala : Limiar{};
    return !l.existe() || l.atingido(versao);
}

PonteiraPortatil Modelo::ponteiraPortatil(bool portatil, const QString& versao) const
{
    const Capacidades& c = cap();
    if (!portatil || !c.ponteiraTabela.existe())
        return PonteiraPortatil::Nenhuma;
    if (c.ponteiraTabela.atingido(versao))
        return PonteiraPortatil::PorTabela;
    return c.ponteiraFixa.existe() && c.ponteiraFixa.atingido(versao) ? PonteiraPortatil::Fixa
                                                                     : PonteiraPortatil::Nenhuma;
}

bool Modelo::ondaLonga(const QString& versao) const
{
    return serie_ && serie_->ondaLonga.existe() && serie_->ondaLonga.atingido(versao);
}
bool Modelo::kvarEm32avos(const QString& versao) const { return cap().kvarEm32avos || ondaLonga(versao); }

bool Modelo::geracao(const QString& versao) const
{
    const Limiar& l = cap().geracao;
    if (!l.existe())
        return false;
    return versao.trimmed().isEmpty() || VersaoNumero(versao) >= VersaoNumero(QLatin1String(l.versao)) - 1e-9;
}

bool Modelo::geracaoPossivel() const { return cap().geracao.existe(); }

bool Modelo::memoriaPorModo() const { return cap().memoriaPorModo; }
int Modelo::entradasDigitais() const { return cap().entradasDigitais; }
bool Modelo::medicaoPropria() const { return !cap().semMedicaoPropria; }
bool Modelo::quatroCanais() const { return serie_ && serie_->quatroCanais; }
bool Modelo::registraCodigo() const { return !cap().semCodigo; }
bool Modelo::registraFrequencia() const { return !cap().semFrequencia; }
bool Modelo::tensaoHarmonica() const { return !cap().semTensaoHarmonica; }
bool Modelo::harmonicasAte49() const { return !cap().harmonicasAte7; }

bool Modelo::coletaPorContadores() const { return cap().coletaPorContadores; }
bool Modelo::coletaSemMemoria() const { return cap().coletaSemMemoria; }
bool Modelo::planoSemMemoria() const { return cap().planoSemMemoria; }
bool Modelo::coletaAutomatica() const
{
    return linha() && !portatil() && (coletaRegistros() || planoSemMemoria());
}
bool Modelo::coletaNaJanela() const
{
    return linha() && (familia() == 2 || coletaRegistros() || coletaSemMemoria());
}
bool Modelo::painelConsumo() const { return cap().painelConsumo || quatroCanais(); }
bool Modelo::noPainelConsumo() const { return linha() && !portatil() && (coletaRegistros() || painelConsumo()); }
bool Modelo::noPainelDigital() const { return linha() && familia() != 1 && entradasDigitais() > 0; }
bool Modelo::gateway() const { return cap().gateway; }

bool Modelo::relesRL() const { return cap().relesRL; }
bool Modelo::bancosSemComando() const { return cap().bancosSemComando; }

FormaProgramacao Modelo::formaProgramacao() const { return cap().forma; }
bool Modelo::programaProprio() const { return cap().programaProprio; }
bool Modelo::controladorBancos() const { return cap().controladorBancos; }
bool Modelo::semTempoEntreRegistros() const { return cap().semTempoEntreRegistros; }
bool Modelo::modosMedicao() const { return cap().modosMedicao; }
bool Modelo::kwAlto(const QString& versao) const { return cap().kwAlto.existe() && cap().kwAlto.atingido(versao); }
bool Modelo::feriados(const QString& versao) const
{
    return cap().feriados.existe() && cap().feriados.atingido(versao);
}
bool Modelo::pontaEscondida(const QString& versao) const
{
    return cap().feriados.existe() && !cap().feriados.atingido(versao);
}
int Modelo::potenciaInstaladaMaxima(const QString& versao) const
{
    const Limiar& l = cap().potenciaInstalada;
    if (!l.existe())
        return 0;
    return l.atingido(versao) ? 65000 : 4000;
}
bool Modelo::horarioPontaPorVersao(const QString& versao) const
{
    return serie_ && serie_->escala.existe() && serie_->escala.atingido(versao);
}
bool Modelo::usaPonteiraNaCalibracao(const QString& versao) const
{
    return !serieCalibrador_ || serieCalibrador_->escala.atingidoComoTexto(versao);
}

QList<LinhaModelo> CatalogoModelos::LinhasDoScript(const QByteArray& script)
{
    QList<LinhaModelo> r;
    for (const BlocoScript& b : LeScript(script).blocos) {
        const QString s = b.sql.simplified();
        static const QLatin1String insercao("INSERT INTO DET_EQUIP");
        if (!s.startsWith(insercao, Qt::CaseInsensitive))
            continue;
        const qsizetype abre = s.indexOf(u'(', insercao.size());
        const qsizetype fecha = s.indexOf(u')', abre);
        const qsizetype valores = s.indexOf(QLatin1String("VALUES"), fecha, Qt::CaseInsensitive);
        const qsizetype abreValores = s.indexOf(u'(', valores);
        if (abre < 0 || fecha < 0 || valores < 0 || abreValores < 0)
            continue;
        QStringList colunas = s.mid(abre + 1, fecha - abre - 1).split(u',');
        for (QString& c : colunas)
            c = c.trimmed().toUpper();
        qsizetype i = abreValores + 1;
        const QList<QVariant> v = Valores(s, i);
        if (v.size() != colunas.size())
            continue;
        LinhaModelo l;
        for (int k = 0; k < colunas.size(); ++k)
            l.campos.insert(colunas.at(k), v.at(k));
        l.ref = l.texto("REF");
        r << l;
    }
    return r;
}

QList<LinhaModelo> CatalogoModelos::LinhasDoBanco(const QSqlDatabase& db, QSqlError* erro)
{
    QList<LinhaModelo> r;
    if (!db.isValid() || !db.isOpen()) {
        if (erro)
            *erro = QSqlError(QString(), QStringLiteral("the database is not open"), QSqlError::ConnectionError);
        return {};
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM DET_EQUIP ORDER BY REF"))) {
        if (erro)
            *erro = q.lastError();
        return {};
    }
    while (q.next()) {
        const QSqlRecord rec = q.record();
        LinhaModelo l;
        for (int i = 0; i < rec.count(); ++i)
            l.campos.insert(rec.fieldName(i).toUpper(), rec.value(i));
        l.ref = l.texto("REF");
        r << l;
    }
    if (q.lastError().isValid()) {
        if (erro)
            *erro = q.lastError();
        return {};
    }
    return r;
}

CatalogoModelos::CatalogoModelos(const QList<LinhaModelo>& linhas, const QSqlError& erro) : erro_(erro)
{
    auto acrescenta = [this](const QString& codigo) {
        if (!ordem_.contains(codigo))
            ordem_.append(codigo);
    };
    for (const LinhaModelo& l : linhas) {
        const QString codigo = SemBrancosAoFim(l.ref);
        if (linhas_.contains(codigo))
            continue;  // the table's key takes one row per code
        linhas_.insert(codigo, std::make_shared<const LinhaModelo>(l));
        acrescenta(codigo);
    }
    for (const auto& par : Tabela())
        acrescenta(QLatin1String(par.first));
}

CatalogoModelos::~CatalogoModelos() = default;

const CatalogoModelos& CatalogoModelos::padrao()
{
    static const CatalogoModelos c(LinhasDoScript(ScriptEstruturaEmbutido()));
    return c;
}

Modelo CatalogoModelos::monta(const QString& codigo, const QString& nome) const
{
    Modelo m;
    const auto f = Fichas().constFind(codigo);
    m.ficha_ = f != Fichas().cend() ? &*f : nullptr;
    m.linha_ = linhas_.value(SemBrancosAoFim(codigo));
    for (const Serie& s : Series()) {
        if (!m.serie_ && ConferePadrao(nome, s.padrao))
            m.serie_ = &s;
        if (!m.serieCalibrador_ && s.escala.existe() && ConfereInicioFim(nome, s.padrao))
            m.serieCalibrador_ = &s;
    }
    return m;
}

Modelo CatalogoModelos::exato(const QString& nome) const { return monta(nome, nome); }

Modelo CatalogoModelos::pelosSete(const QString& nome) const { return monta(SemBrancosAoFim(nome.left(7)), nome); }

QStringList CatalogoModelos::codigos() const { return ordem_; }

QStringList CatalogoModelos::codigos(const std::function<bool(const Modelo&)>& pergunta) const
{
    QStringList r;
    for (const QString& c : ordem_)
        if (pergunta(exato(c)))
            r << c;
    return r;
}

const QList<Serie>& CatalogoModelos::series() const { return Series(); }

QString CatalogoModelos::listaSQL(const std::function<bool(const Modelo&)>& pergunta) const
{
    QStringList r;
    for (QString c : codigos(pergunta))
        r << QLatin1Char('\'') + c.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    // an empty IN () is no SQL: a code no model has
    return QLatin1Char('(') + (r.isEmpty() ? QStringLiteral("''") : r.join(QLatin1Char(','))) + QLatin1Char(')');
}

namespace {

// The catalogue of each connection (by its name) and the attachment its rows were read on.
struct CatalogoLido {
    quint64 anexo = 0;
    std::shared_ptr<const CatalogoModelos> catalogo;
};
std::mutex mutexLidos;
QHash<QString, CatalogoLido>& Lidos()
{
    static QHash<QString, CatalogoLido> h;
    return h;
}

std::shared_ptr<const CatalogoModelos> Le(const QSqlDatabase& db)
{
    QSqlError erro;
    const QList<LinhaModelo> linhas = CatalogoModelos::LinhasDoBanco(db, &erro);
    return std::make_shared<const CatalogoModelos>(linhas, erro);
}

}  // namespace

std::shared_ptr<const CatalogoModelos> DoBanco(const QSqlDatabase& db)
{
    // a new attachment (the connection opened again, on this file or another) reads anew
    const quint64 anexo = modData::AnexoDaConexao(db);
    if (anexo == 0)
        return Le(db);
    const QString nome = db.connectionName();
    {
        std::lock_guard<std::mutex> trava(mutexLidos);
        const auto i = Lidos().constFind(nome);
        if (i != Lidos().cend() && i->anexo == anexo)
            return i->catalogo;
    }
    std::shared_ptr<const CatalogoModelos> c = Le(db);
    // a read that failed is not kept: the next question asks the database again
    if (c->erro().isValid())
        return c;
    std::lock_guard<std::mutex> trava(mutexLidos);
    Lidos().insert(nome, CatalogoLido{anexo, c});
    return c;
}

void Releia(const QSqlDatabase& db)
{
    std::lock_guard<std::mutex> trava(mutexLidos);
    Lidos().remove(db.connectionName());
}

std::shared_ptr<const CatalogoModelos> DoPrograma()
{
    const QSqlDatabase db = modData::vgConexao();
    if (db.isValid() && db.isOpen())
        return DoBanco(db);
    // the static catalogue is never freed: a pointer that owns nothing
    return std::shared_ptr<const CatalogoModelos>(std::shared_ptr<const CatalogoModelos>(), &CatalogoModelos::padrao());
}

Modelo Exato(const QString& nome) { return DoPrograma()->exato(nome); }

Modelo PelosSete(const QString& nome) { return DoPrograma()->pelosSete(nome); }

}  // namespace Modelos
