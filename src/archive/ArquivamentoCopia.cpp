#include "Arquivamento.h"
#include "ArquivamentoInterno.h"

#include "Nativo.h"
#include "Textos.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace modArquivo {

namespace {

constexpr int LinhasPorAviso = 5000;

// How a column travels from the database into the copy. The values reach the file
// exactly as the Qt drivers carried them before (the same storage class and bytes), so
// older and newer copies are alike.
enum class ModoCopiaArq : unsigned char {
    Inteiro,     // whole numbers, and booleans read as 0/1
    TextoMotor,  // the engine's own text of an exact value: dates, times
    Decimal,     // a decimal: its stored whole number, written as the engine writes it
    Instante,    // a timestamp: its instant and its 1/10000 s, written as the engine writes it
    Texto,       // VARCHAR
    Geral,       // any other kind, through the value the Qt driver would give
};

ModoCopiaArq ModoCopiaDe(const ColunaBanco& c)
{
    switch (c.genero) {
    case GeneroColuna::Inteiro:
    case GeneroColuna::Logico: return ModoCopiaArq::Inteiro;
    case GeneroColuna::Decimal: return ModoCopiaArq::Decimal;
    case GeneroColuna::DataHora: return ModoCopiaArq::Instante;
    case GeneroColuna::Data:
    case GeneroColuna::Hora: return ModoCopiaArq::TextoMotor;
    case GeneroColuna::Texto: return ModoCopiaArq::Texto;
    default: return ModoCopiaArq::Geral;
    }
}

constexpr qint64 DezMilesimosPorDiaArq = qint64(86400) * 10000;

// A timestamp as the engine casts it to text, "yyyy-mm-dd hh:mm:ss.ffff", from its
// 1/10000 s from 1970 (the wall clock taken as UTC). The date's text is made once a day:
// the rows come in the order they were collected.
class TextoInstanteArq
{
public:
    int escreve(qint64 dezMilesimos, char* saida)
    {
        qint64 dia = dezMilesimos / DezMilesimosPorDiaArq;
        qint64 resto = dezMilesimos % DezMilesimosPorDiaArq;
        if (resto < 0) {
            resto += DezMilesimosPorDiaArq;
            --dia;
        }
        if (dia != dia_) {
            // the civil date of a day count from 1970-01-01 (proleptic Gregorian)
            const qint64 z = dia + 719468;
            const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
            const qint64 doe = z - era * 146097;
            const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
            const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
            const qint64 mp = (5 * doy + 2) / 153;
            const int d = int(doy - (153 * mp + 2) / 5 + 1);
            const int m = int(mp < 10 ? mp + 3 : mp - 9);
            const int a = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
            poe(data_, a, 4);
            data_[4] = '-';
            poe(data_ + 5, m, 2);
            data_[7] = '-';
            poe(data_ + 8, d, 2);
            data_[10] = ' ';
            dia_ = dia;
        }
        std::memcpy(saida, data_, sizeof data_);
        const int seg = int(resto / 10000);
        poe(saida + 11, seg / 3600, 2);
        saida[13] = ':';
        poe(saida + 14, seg / 60 % 60, 2);
        saida[16] = ':';
        poe(saida + 17, seg % 60, 2);
        saida[19] = '.';
        poe(saida + 20, int(resto % 10000), 4);
        return 24;
    }

private:
    static void poe(char* p, int v, int digitos)
    {
        for (int i = digitos - 1; i >= 0; --i, v /= 10)
            p[i] = char('0' + v % 10);
    }
    qint64 dia_ = std::numeric_limits<qint64>::min();
    char data_[11] = {};
};

// The pairs "00" to "99", for writing two digits at a time.
constexpr char DoisDigitosArq[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                  "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                  "8081828384858687888990919293949596979899";

// A scaled whole number as the engine casts it to text: the sign, the whole part (0
// when it has none), the point and every decimal of the scale ("-0.05", "12.30", "7").
// Written backwards so that it ends just before `fim`; gives where it starts.
char* TextoDecimalArq(qint64 x, int escala, char* fim)
{
    quint64 u = x < 0 ? quint64(0) - quint64(x) : quint64(x);
    char* p = fim;
    auto dois = [&p](quint64 d) {
        p -= 2;
        std::memcpy(p, DoisDigitosArq + 2 * d, 2);
    };
    int k = escala;
    for (; k >= 2; k -= 2, u /= 100)
        dois(u % 100);
    if (k == 1) {
        *--p = char('0' + u % 10);
        u /= 10;
    }
    if (escala > 0)
        *--p = '.';
    for (; u >= 100; u /= 100)
        dois(u % 100);
    if (u >= 10)
        dois(u);
    else
        *--p = char('0' + u);
    if (x < 0)
        *--p = '-';
    return p;
}

// The engine's text without the blanks around it (it is plain ASCII).
void AparaAsciiArq(const char*& p, int& n)
{
    auto branco = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (n > 0 && branco(p[0])) {
        ++p;
        --n;
    }
    while (n > 0 && branco(p[n - 1]))
        --n;
}

bool SoAsciiArq(QByteArrayView b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// One value of a row read apart from the row's block (it needed the engine or the Qt
// driver's conversion), bound as the Qt driver bound it.
struct CelulaArq {
    enum Tipo : unsigned char { Nulo, Inteiro, Real, Utf8, Utf16, Bytes } tipo = Nulo;
    union {
        qint64 inteiro = 0;
        double real;
        struct {
            quint32 pos, tam;  // texts and bytes: where they are in the batch's buffer
        };
    };
};

// Rows read from the database, waiting for the copy: each row's block as the engine
// handed it, and the values read apart with the bytes of their texts.
struct LoteCopiaArq {
    std::vector<char> blocos;  // room for the batch's rows, one block each
    std::vector<CelulaArq> celulas;
    std::string bytes;
    int linhas = 0;
    void limpa()
    {
        celulas.clear();
        bytes.clear();
        linhas = 0;
    }
    CelulaArq& nova(CelulaArq::Tipo t)
    {
        celulas.emplace_back();
        celulas.back().tipo = t;
        return celulas.back();
    }
    void texto(CelulaArq::Tipo t, const char* p, qsizetype n)
    {
        CelulaArq& c = nova(t);
        c.pos = quint32(bytes.size());
        c.tam = quint32(n);
        bytes.append(p, size_t(n));
    }
    void textoQt(const QString& s)
    {
        texto(CelulaArq::Utf16, reinterpret_cast<const char*>(s.unicode()), s.size() * qsizetype(sizeof(QChar)));
    }
    // A value as the Qt SQLite driver binds it.
    void variante(const QVariant& v)
    {
        if (!v.isValid() || v.isNull()) {
            nova(CelulaArq::Nulo);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            texto(CelulaArq::Bytes, b.constData(), b.size());
            return;
        }
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::LongLong: nova(CelulaArq::Inteiro).inteiro = v.toLongLong(); return;
        case QMetaType::Double: nova(CelulaArq::Real).real = v.toDouble(); return;
        case QMetaType::QDateTime: return textoQt(v.toDateTime().toString(Qt::ISODateWithMs));
        case QMetaType::QTime: return textoQt(v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        default: return textoQt(v.toString());
        }
    }
};

constexpr int LotesCopiaArq = 4;
// A batch's rows: LinhasEntreCancelamentos, or fewer when their blocks would pass this
// (a row's block is as long as its longest values can be: a long VARCHAR makes it long).
constexpr size_t BytesPorLoteArq = size_t(1) << 20;
// Room for the text of any 64-bit scaled number: sign, 20 digits, the point, a zero.
constexpr size_t TamanhoDecimalArq = 48;

// How one column of a table travels: from the row's block, turned into the copy's value
// by the writer, or read apart by the reading thread (a cell of the batch).
struct PlanoColunaArq {
    ModoCopiaArq modo = ModoCopiaArq::Geral;
    bool doBloco = false;
    unsigned char escala = 0;  // Decimal
    nativo::LugarColuna lugar;  // doBloco: where the value sits in the row's block
};

// Writes the rows of one table into the copy on a thread of its own while the database is
// read: the reading thread only fetches and keeps each row's block; this thread turns the
// values into the copy's (the engine's texts of decimals and timestamps) and inserts them,
// in the order the rows were read, all in one transaction committed at the end. The copy's
// handle is used by that thread alone until espera().
class GravadorCopiaArq
{
public:
    GravadorCopiaArq(ArquivoSQLite& copia, const QString& sql, const nativo::Leitura& origem,
                     std::vector<PlanoColunaArq> plano)
        : copia_(copia), sql_(sql), origem_(origem), plano_(std::move(plano)), colunas_(int(plano_.size())),
          tamanhoLinha_(size_t(origem.tamanhoLinha())),
          linhasPorLote_(int(std::clamp<size_t>(BytesPorLoteArq / std::max<size_t>(tamanhoLinha_, 1), 1,
                                                LinhasEntreCancelamentos))),
          decimais_(size_t(colunas_) * TamanhoDecimalArq),
          textos16_(size_t(colunas_))
    {
        for (LoteCopiaArq& l : lotes_) {
            l.blocos.resize(tamanhoLinha_ * size_t(linhasPorLote_));
            livres_.push_back(&l);
        }
        thread_ = std::thread([this] { roda(); });
    }
    ~GravadorCopiaArq() { espera(true); }

    // An empty batch to fill (null once the writer has stopped).
    LoteCopiaArq* livre()
    {
        std::unique_lock<std::mutex> t(m_);
        cv_.wait(t, [&] { return !livres_.empty() || parado_; });
        if (parado_)
            return nullptr;
        LoteCopiaArq* l = livres_.back();
        livres_.pop_back();
        l->limpa();
        return l;
    }
    void entrega(LoteCopiaArq* l)
    {
        {
            std::lock_guard<std::mutex> t(m_);
            cheios_.push_back(l);
        }
        cv_.notify_all();
    }
    // Rows a batch takes.
    int linhasPorLote() const { return linhasPorLote_; }
    // Rows written so far (in the open transaction).
    qint64 gravadas() const { return gravadas_.load(); }
    bool falhou() const { return falhou_.load(); }
    // Waits for the last rows (committed unless desfaz) and the end of the thread. False
    // when a row or the commit failed (erro of the copy says why).
    bool espera(bool desfaz)
    {
        {
            std::lock_guard<std::mutex> t(m_);
            fim_ = true;
            desfaz_ = desfaz_ || desfaz;
        }
        cv_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return !falhou_.load();
    }

private:
    void ligaCelula(ComandoSQLite& ins, int i, const CelulaArq& c, const char* base)
    {
        switch (c.tipo) {
        case CelulaArq::Nulo: ins.ligaNulo(i); break;
        case CelulaArq::Inteiro: ins.ligaInteiro(i, c.inteiro); break;
        case CelulaArq::Real: ins.ligaReal(i, c.real); break;
        case CelulaArq::Utf8: ins.ligaUtf8Fixo(i, base + c.pos, int(c.tam)); break;
        case CelulaArq::Utf16: ins.ligaUtf16Fixo(i, base + c.pos, int(c.tam)); break;
        case CelulaArq::Bytes: ins.ligaBytesFixo(i, base + c.pos, int(c.tam)); break;
        }
    }

    // A value of the row's block, bound as the Qt drivers carried it before.
    void ligaDoBloco(ComandoSQLite& ins, int i, const PlanoColunaArq& p, const char* linha)
    {
        if (p.lugar.nulo(linha)) {
            ins.ligaNulo(i);
            return;
        }
        // each column its own place: the text stays valid until the row is stored
        char* t = decimais_.data() + size_t(i) * TamanhoDecimalArq;
        switch (p.modo) {
        case ModoCopiaArq::Inteiro: ins.ligaInteiro(i, p.lugar.escalado(linha)); return;
        case ModoCopiaArq::Decimal: {
            const char* q = TextoDecimalArq(p.lugar.escalado(linha), p.escala, t + TamanhoDecimalArq);
            ins.ligaUtf8Fixo(i, q, int(t + TamanhoDecimalArq - q));
            return;
        }
        case ModoCopiaArq::Instante: ins.ligaUtf8Fixo(i, t, instante_.escreve(p.lugar.dezMilesimos(linha), t)); return;
        case ModoCopiaArq::TextoMotor: {
            const QByteArrayView b = p.lugar.texto(linha);
            const char* q = b.data();
            int tam = int(b.size());
            AparaAsciiArq(q, tam);
            ins.ligaUtf8Fixo(i, q, tam);
            return;
        }
        case ModoCopiaArq::Texto: {
            const QByteArrayView b = p.lugar.texto(linha);
            if (SoAsciiArq(b)) {
                ins.ligaUtf8Fixo(i, b.data(), int(b.size()));
            } else {
                // as the drivers carried it
                QString& s = textos16_[size_t(i)];
                s = QString::fromUtf8(b);
                ins.ligaUtf16Fixo(i, reinterpret_cast<const char*>(s.utf16()), int(s.size() * qsizetype(sizeof(QChar))));
            }
            return;
        }
        case ModoCopiaArq::Geral: ins.ligaNulo(i); return;  // never from the block
        }
    }

    void roda()
    {
        ComandoSQLite ins(copia_);
        bool ok = ins.prepara(sql_);
        bool aberta = false;
        qint64 n = 0;
        while (ok) {
            LoteCopiaArq* l = nullptr;
            {
                std::unique_lock<std::mutex> t(m_);
                cv_.wait(t, [&] { return !cheios_.empty() || fim_; });
                if (desfaz_ || cheios_.empty())
                    break;
                l = cheios_.front();
                cheios_.pop_front();
            }
            const char* linha = l->blocos.data();
            const CelulaArq* c = l->celulas.data();
            const char* base = l->bytes.data();
            for (int r = 0; r < l->linhas && ok; ++r, linha += tamanhoLinha_) {
                if (!aberta && !(aberta = copia_.inicia())) {
                    ok = false;
                    break;
                }
                for (int i = 0; i < colunas_; ++i) {
                    const PlanoColunaArq& p = plano_[size_t(i)];
                    if (p.doBloco)
                        ligaDoBloco(ins, i, p, linha);
                    else
                        ligaCelula(ins, i, *c++, base);
                }
                // a row that does not reach the copy fails the run: it would be deleted unarchived
                if (!ins.executa()) {
                    ok = false;
                    break;
                }
                ++n;
            }
            gravadas_.store(n);
            {
                std::lock_guard<std::mutex> t(m_);
                livres_.push_back(l);
            }
            cv_.notify_all();
        }
        bool desfaz;
        {
            std::lock_guard<std::mutex> t(m_);
            desfaz = desfaz_;
        }
        // the table's rows go into the file in one commit: one wait for the disk, not one
        // per batch (a copy that does not complete is thrown away whole anyway); a commit
        // the file does not take (a full disk, for one) ends the run with its cause
        if (ok && aberta && !desfaz)
            ok = copia_.confirma();
        ins.finaliza();
        if (!ok || desfaz)
            copia_.desfaz();
        if (!ok)
            falhou_.store(true);
        {
            std::lock_guard<std::mutex> t(m_);
            parado_ = true;
        }
        cv_.notify_all();
    }

    ArquivoSQLite& copia_;
    const QString sql_;
    const nativo::Leitura& origem_;
    const std::vector<PlanoColunaArq> plano_;
    const int colunas_;
    const size_t tamanhoLinha_;
    const int linhasPorLote_;
    std::vector<char> decimais_;      // the texts of a row's decimals and timestamps, TamanhoDecimalArq a column
    std::vector<QString> textos16_;   // a row's texts carried as UTF-16
    TextoInstanteArq instante_;
    LoteCopiaArq lotes_[LotesCopiaArq];
    std::vector<LoteCopiaArq*> livres_;
    std::deque<LoteCopiaArq*> cheios_;
    std::mutex m_;
    std::condition_variable cv_;
    bool fim_ = false, desfaz_ = false, parado_ = false;
    std::atomic<qint64> gravadas_{0};
    std::atomic<bool> falhou_{false};
    std::thread thread_;
};

// What the copy of one table reads and writes: the SELECT's expressions, the INSERT's
// columns and how each column travels.
struct PlanoTabelaArq {
    QStringList leitura, nomes;
    std::vector<PlanoColunaArq> colunas;
    int programa = -1;         // EQUIP.PROGRAMA, whose text leaves without the cloud password
    std::vector<int> aParte;   // the columns read apart from the row's block, in order

    // extra: a further expression read after the columns (none when empty)
    QString select(const QString& tabela, const QString& filtro, const QString& extra = {}) const
    {
        return QStringLiteral("SELECT ") + leitura.join(QLatin1Char(',')) + (extra.isEmpty() ? QString() : u',' + extra)
               + QStringLiteral(" FROM ") + tabela + filtro;
    }
    QString insert(const QString& tabela) const
    {
        QStringList marcas;
        for (qsizetype i = 0; i < nomes.size(); ++i)
            marcas << QStringLiteral("?");
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
    }
};

PlanoTabelaArq PlanoDe(const QString& tabela, const QList<ColunaBanco>& cols)
{
    PlanoTabelaArq plano;
    plano.colunas.resize(size_t(cols.size()));
    for (qsizetype i = 0; i < cols.size(); ++i) {
        const ColunaBanco& c = cols[i];
        PlanoColunaArq& p = plano.colunas[size_t(i)];
        p.modo = ModoCopiaDe(c);
        p.escala = static_cast<unsigned char>(c.escala);
        // decimals and timestamps as stored: the writer makes the engine's texts of them
        plano.leitura << (p.modo == ModoCopiaArq::Decimal || p.modo == ModoCopiaArq::Instante ? c.nome
                                                                                               : ExpressaoLeitura(c));
        plano.nomes << c.nome;
        if (tabela == QLatin1String("EQUIP") && c.nome == QLatin1String("PROGRAMA"))
            plano.programa = int(i);
    }
    return plano;
}

// What the writer takes from each row's block (the values the row holds itself); the
// rest (a BLOB, the programme text, other kinds) is read apart, as the Qt driver gives it.
void LigaAoBloco(PlanoTabelaArq& plano, const nativo::Leitura& origem)
{
    using F = nativo::LugarColuna::Forma;
    plano.aParte.clear();
    for (size_t i = 0; i < plano.colunas.size(); ++i) {
        PlanoColunaArq& p = plano.colunas[i];
        const nativo::Tipo t = origem.tipo(int(i));
        p.lugar = origem.lugar(int(i));
        const bool inteiro = p.lugar.forma == F::Curto || p.lugar.forma == F::Longo || p.lugar.forma == F::Longo64;
        switch (p.modo) {
        case ModoCopiaArq::Inteiro: p.doBloco = inteiro && t == nativo::Tipo::Inteiro; break;
        case ModoCopiaArq::Decimal: p.doBloco = inteiro; break;  // a stored whole number and its scale
        case ModoCopiaArq::Instante: p.doBloco = p.lugar.forma == F::DataHora; break;
        case ModoCopiaArq::TextoMotor:
        case ModoCopiaArq::Texto:
            // a CHAR or VARCHAR (a text BLOB is read whole, apart)
            p.doBloco = int(i) != plano.programa && t == nativo::Tipo::Texto
                        && (p.lugar.forma == F::Fixo || p.lugar.forma == F::Variavel);
            break;
        case ModoCopiaArq::Geral: p.doBloco = false; break;
        }
        if (!p.doBloco)
            plano.aParte.push_back(int(i));
    }
}

// The current row's values that are read apart, into the batch as the Qt drivers
// carried them.
void LeAParte(LoteCopiaArq& lote, const nativo::Leitura& origem, const PlanoTabelaArq& plano,
              const QList<ColunaBanco>& cols)
{
    for (int i : plano.aParte) {
        if (origem.nulo(i)) {
            lote.nova(CelulaArq::Nulo);
            continue;
        }
        switch (plano.colunas[size_t(i)].modo) {
        case ModoCopiaArq::Inteiro: lote.nova(CelulaArq::Inteiro).inteiro = origem.inteiro(i); break;
        case ModoCopiaArq::TextoMotor: {
            // the engine's text; a BLOB has no place in the row: it is read whole
            const QByteArray b = origem.bytes(i);
            const char* p = b.constData();
            int tam = int(b.size());
            AparaAsciiArq(p, tam);
            lote.texto(CelulaArq::Utf8, p, tam);
            break;
        }
        case ModoCopiaArq::Texto: {
            const QByteArray b = origem.bytes(i);
            if (i == plano.programa)
                lote.textoQt(SemSenhaNuvem(QString::fromUtf8(b)));
            else if (SoAsciiArq(b))
                lote.texto(CelulaArq::Utf8, b.constData(), b.size());
            else
                lote.textoQt(QString::fromUtf8(b));  // as the drivers carried it
            break;
        }
        case ModoCopiaArq::Decimal:
        case ModoCopiaArq::Instante:
        case ModoCopiaArq::Geral: {
            QVariant v = origem.valor(i);
            if (i == plano.programa)
                v = SemSenhaNuvem(v.toString());
            lote.variante(ValorSQLite(cols[i], v));
            break;
        }
        }
    }
}

// The readings of one table's copy taken as one reading: each reading's rows, and the rows
// of several readings (each of some equipment, through their key) in the order the engine
// stores them, as one reading of them all would hand them: a reading through a key hands
// its rows in that order itself, and they are merged by the record number of each row's
// RDB$DB_KEY, the reading's last column.
class LeiturasCopiaArq
{
public:
    LeiturasCopiaArq(QSqlDatabase banco, qsizetype quantas)
    {
        for (qsizetype i = 0; i < std::max<qsizetype>(quantas, 1); ++i)
            leituras_.push_back(std::make_unique<nativo::Leitura>(banco));
    }
    bool intercaladas() const { return leituras_.size() > 1; }
    nativo::Leitura& leitura(size_t i) { return *leituras_[i]; }
    // Every reading prepared (the same columns each) and run; false with erro().
    bool executa(const QString& tabela, const QList<Clausula>& clausulas, const PlanoTabelaArq& plano,
                 const QString& extra)
    {
        for (size_t i = 0; i < leituras_.size(); ++i) {
            nativo::Leitura& l = *leituras_[i];
            const Clausula c = clausulas.value(qsizetype(i));
            if (!l.prepara(plano.select(tabela, c.sql, extra)))
                return falha(l);
            for (int k = 0; k < c.valores.size(); ++k)
                l.liga(k, c.valores[k]);
            if (l.tamanhoLinha() != leituras_[0]->tamanhoLinha() || !l.executa())
                return falha(l);
        }
        if (intercaladas()) {
            chave_ = leituras_[0]->colunas() - 1;
            for (size_t i = 0; i < leituras_.size(); ++i)
                if (!avanca(i))
                    return false;
        }
        return true;
    }
    // The next row (atual()); false at the end or on a failure (erro() tells which).
    bool proxima()
    {
        if (!intercaladas()) {
            if (leituras_[0]->proxima())
                return true;
            erro_ = leituras_[0]->erro();
            return false;
        }
        if (atual_ >= 0 && !avanca(size_t(atual_)))
            return false;
        if (fila_.empty())
            return false;
        std::pop_heap(fila_.begin(), fila_.end(), std::greater<>());
        atual_ = int(fila_.back().second);
        fila_.pop_back();
        return true;
    }
    nativo::Leitura& atual() { return *leituras_[size_t(std::max(atual_, 0))]; }
    const QSqlError& erro() const { return erro_; }

private:
    bool falha(const nativo::Leitura& l)
    {
        erro_ = l.erro();
        if (!erro_.isValid())
            erro_ = QSqlError(QString(), TextoRes(22053), QSqlError::StatementError);
        return false;
    }
    // Reading i's next row into the queue by its record number; false on a failure.
    bool avanca(size_t i)
    {
        nativo::Leitura& l = *leituras_[i];
        if (!l.proxima())
            return !l.erro().isValid() || falha(l);
        // RDB$DB_KEY: the table's number (2 bytes), the record number's highest byte, a
        // byte kept, its lower 32 bits, each in the machine's order
        const QByteArrayView k = l.textoBruto(chave_);
        if (k.size() != 8)
            return falha(l);
        quint32 baixo = 0;
        std::memcpy(&baixo, k.data() + 4, 4);
        fila_.emplace_back((quint64(static_cast<unsigned char>(k[2])) << 32) | baixo, i);
        std::push_heap(fila_.begin(), fila_.end(), std::greater<>());
        return true;
    }

    std::vector<std::unique_ptr<nativo::Leitura>> leituras_;
    std::vector<std::pair<quint64, size_t>> fila_;  // a heap: the lowest record number first
    int atual_ = -1;
    int chave_ = -1;
    QSqlError erro_;
};

}  // namespace

const QList<ColunaBanco>* Arquivamento::colunasDe(const QString& tabela)
{
    if (!colunas_.contains(tabela)) {
        QList<ColunaBanco> cols;
        if (!ColunasTabela(banco_, tabela, &cols, &erro_))
            return nullptr;
        colunas_.insert(tabela, cols);
    }
    return &colunas_[tabela];
}

bool Arquivamento::copiaTabela(ArquivoSQLite& copia, const QString& tabela, const QList<Clausula>& clausulas,
                               qint64* linhas, std::vector<TrechoCopiado>* trechos)
{
    const QList<ColunaBanco>* cols = colunasDe(tabela);
    if (!cols)
        return false;
    PlanoTabelaArq plano = PlanoDe(tabela, *cols);
    // the runs of copied rows: the equipment, the instant and the record version of each
    int posEquip = -1, posData = -1;
    for (qsizetype i = 0; i < cols->size(); ++i) {
        if ((*cols)[i].nome == QLatin1String("COD_EQUIP"))
            posEquip = int(i);
        else if ((*cols)[i].nome == QLatin1String("DATA") && (*cols)[i].genero == GeneroColuna::DataHora)
            posData = int(i);
    }
    if (posEquip < 0 || posData < 0)
        trechos = nullptr;
    const int posVersao = int(cols->size());
    const size_t trechosAntes = trechos ? trechos->size() : 0;  // a run goes on only within this reading
    // the register tables' rows are the ones counted beforehand
    const bool registro = TabelasRegistro().contains(tabela);
    LeiturasCopiaArq leituras(banco_, clausulas.size());
    auto falhaLeitura = [&] {
        erro_ = QStringLiteral("%1: %2").arg(tabela, leituras.erro().text());
        return false;
    };
    QStringList extras;
    if (trechos)
        extras << QStringLiteral("RDB$RECORD_VERSION");
    if (leituras.intercaladas())
        extras << QStringLiteral("RDB$DB_KEY");
    if (!leituras.executa(tabela, clausulas, plano, extras.join(u',')))
        return falhaLeitura();
    // the readings' rows are alike: where each value lies in a row is the first one's
    LigaAoBloco(plano, leituras.leitura(0));
    // The rows are read here and written by the gravador: a batch of rows at a time, the
    // status told here every LinhasPorAviso rows written, the cancel checked every
    // LinhasEntreCancelamentos rows.
    GravadorCopiaArq gravador(copia, plano.insert(tabela), leituras.leitura(0), plano.colunas);
    const size_t tamanhoLinha = size_t(leituras.leitura(0).tamanhoLinha());
    qint64 n = 0;
    qint64 avisadas = 0;
    // the status of the rows written, and the progress of k more rows read
    auto avisa = [&](qint64 k) {
        const qint64 c = gravador.gravadas();
        while (avisadas + LinhasPorAviso <= c) {
            avisadas += LinhasPorAviso;
            status(QStringLiteral("%1 regs.").arg(avisadas));
        }
        if (registro) {
            progresso_.linhas += k;
            avisaProgresso();
        }
    };
    auto falhaGravador = [&] {
        gravador.espera(true);
        erro_ = QStringLiteral("%1: %2").arg(tabela, copia.erro());
        return false;
    };
    LoteCopiaArq* lote = nullptr;
    while (leituras.proxima()) {
        const nativo::Leitura& origem = leituras.atual();
        if (!lote && !(lote = gravador.livre()))
            return falhaGravador();
        std::memcpy(lote->blocos.data() + size_t(lote->linhas) * tamanhoLinha, origem.linha(), tamanhoLinha);
        LeAParte(*lote, origem, plano, *cols);
        ++n;
        if (trechos) {
            // the row's rowid in the copy: the rows of the table copied before it, plus one
            const qint32 equip = qint32(origem.escalado(posEquip));
            const qint64 data = origem.dezMilesimos(posData);
            const qint64 versao = origem.escalado(posVersao);
            const qint64 rowid = *linhas + n;
            TrechoCopiado* u = trechos->size() > trechosAntes ? &trechos->back() : nullptr;
            if (u && u->equip == equip && u->versao == versao && u->ate <= data && u->primeira + u->quantas == rowid) {
                u->ate = data;
                ++u->quantas;
            } else {
                trechos->push_back({equip, 0, data, data, versao, rowid, 1});
            }
        }
        if (++lote->linhas == gravador.linhasPorLote()) {
            gravador.entrega(lote);
            lote = nullptr;
        }
        if (n % LinhasEntreCancelamentos == 0) {
            avisa(LinhasEntreCancelamentos);
            if (gravador.falhou())
                return falhaGravador();
            if (cancelado()) {
                gravador.espera(true);
                return false;
            }
        }
    }
    if (leituras.erro().isValid()) {
        gravador.espera(true);
        return falhaLeitura();
    }
    if (lote)
        gravador.entrega(lote);
    if (!gravador.espera(false)) {
        erro_ = QStringLiteral("%1: %2").arg(tabela, copia.erro());
        return false;
    }
    avisa(n % LinhasEntreCancelamentos);
    *linhas += n;
    return true;
}

bool Arquivamento::copiaCadastros(ArquivoSQLite& copia)
{
    status(TextoRes(127));
    for (const QString& t : TabelasCadastro()) {
        qint64 n = 0;
        bool ok = true;
        ++progresso_.tabela;
        progresso_.nome = t;
        avisaProgresso();
        if (escolha_.todos || t == QLatin1String("CNF_EMP") || t == QLatin1String("TABOCORRE")) {
            ok = copiaTabela(copia, t, {Clausula()}, &n);
        } else if (t == QLatin1String("CLIENTES")) {
            // only the clients the copied rows name
            QSet<QString> codigos;
            for (const QString& r : TabelasRegistro()) {
                ComandoSQLite q(copia);
                if (q.prepara(QStringLiteral("SELECT DISTINCT CLIENTE FROM ") + r))
                    while (q.proxima())
                        codigos.insert(q.valor(0).toString());
            }
            QStringList ordem(codigos.begin(), codigos.end());
            ordem.sort();
            for (const QString& c : ordem)
                if (!(ok = copiaTabela(copia, t, {{QStringLiteral(" WHERE CODIGO=?"), {c}}}, &n)))
                    break;
        } else if (t == QLatin1String("EQUIP")) {
            ok = copiaTabela(copia, t, {{QStringLiteral(" WHERE CODIGO=?"), {escolha_.codEquip}}}, &n);
        } else if (t == QLatin1String("TAB_TARIFA")) {
            ok = copiaTabela(copia, t, {{QStringLiteral(" WHERE COD_EQUIP=?"), {escolha_.codEquip}}}, &n);
        } else {
            ok = copiaTabela(copia, t, {{QStringLiteral(" WHERE REF=(SELECT REF FROM EQUIP WHERE CODIGO=?)"),
                                          {escolha_.codEquip}}},
                             &n);
        }
        if (!ok || cancelado())
            return false;
    }
    return true;
}

}  // namespace modArquivo
