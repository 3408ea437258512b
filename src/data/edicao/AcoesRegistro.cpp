#include "data/edicao/AcoesRegistro.h"

#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/ContratoFormFilho.h"
#include "data/edicao/FonteRegistros.h"
#include "data/edicao/JanelaPrincipal.h"
#include "data/edicao/Layouts.h"
#include "Transacoes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QWidget>

bool ErrosRegistro::EhBloqueio(int numero)
{
    switch (numero) {
    case 3046: case 3158: case 3186: case 3187: case 3188: case 3189: case 3218: case 3260:
        return true;
    default:
        return false;
    }
}

namespace {

class Ampulheta {
public:
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
};

// The number a window's failed step starts its text with ("123 - text").
int NumeroInicial(const QString& msg)
{
    const auto m = QRegularExpression(QStringLiteral("^\\s*(-?\\d+)")).match(msg);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString TextoCampo(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText();
    return w->property("text").toString();
}

// Tries of a write that met a row locked elsewhere. Each retry runs in a transaction
// of its own: inside the failed one it would meet the same conflict again, while a
// fresh one sees what the other side committed meanwhile. The engine already waits
// up to the lock wait within each try, so the tries stop after ten or once that wait
// is spent.
class TentativasBloqueio {
public:
    TentativasBloqueio() { relogio_.start(); }
    bool outra(int numero)
    {
        if (!ErrosRegistro::EhBloqueio(numero) || ++tentativas_ > 10)
            return false;
        return relogio_.elapsed() < qint64(modData::EsperaBloqueio()) * 1000;
    }

private:
    int tentativas_ = 0;
    QElapsedTimer relogio_;
};

// Rolls back what a failed try began, so the next one starts afresh.
void DesfazTentativa(FonteRegistros& r)
{
    try {
        if (r.emTransacao())
            r.desfazTransacao();
    } catch (const ErroRegistro&) {
    }
}

bool Visivel(QAbstractItemView* g)
{
    return g && g->isVisible();
}

void AtualizaGrade(ContratoFormFilho& j)
{
    if (QAbstractItemView* g = j.grid())
        g->viewport()->update();
}

// Edit fields into the pending row; an empty field stores Null, not an empty text.
void CamposParaRegistro(ContratoFormFilho& j, FonteRegistros& r)
{
    for (QWidget* w : j.EdBox()) {
        const QString campo = w->property("campo").toString();
        if (campo.isEmpty())
            continue;
        const QString t = TextoCampo(w);
        r.defineValor(campo, t.isEmpty() ? QVariant() : QVariant(t));
    }
}

} // namespace

void Incluir()
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    ContratoFormFilho* j = p ? p->janelaAtiva() : nullptr;
    if (!j || !j->rData())
        return;
    FonteRegistros& r = *j->rData();
    j->vgPriVez = true;
    j->vgSituacao = Situacao::Incluindo;
    HabilitaCampos(*j, true);
    try {
        r.AddNew();
    } catch (const ErroRegistro& e) {
        // The title is a fixed text, in either language.
        p->mensagem(p->texto(6830) + QString::number(e.numero) + QLatin1Char('(') + e.descricao + QLatin1Char(')'),
                    QStringLiteral("Atenção"), Icone::Critico);
        try {
            r.CancelBatch();
        } catch (const ErroRegistro&) {
        }
        j->vgSituacao = Situacao::Navegando;
        // Nothing else would clear the busy flag on this path.
        j->vgPriVez = false;
        HabilitaCampos(*j, false);
        if (j->formulario())
            j->formulario()->setFocus();
        return;
    }
    AtualizaBotoes(*j, Situacao::Incluindo);
    j->vgPriVez = false;
    LigaCampos(*j);
    j->Executar(4);
    j->Executar(16);
    FocoPrimeiroCampo(*j);
}

void Modificar()
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    ContratoFormFilho* j = p ? p->janelaAtiva() : nullptr;
    if (!j)
        return;
    HabilitaCampos(*j, true);
    AtualizaBotoes(*j, Situacao::Modificando);
    j->Executar(16);
    FocoPrimeiroCampo(*j);
}

bool Gravar(bool atualiza)
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    ContratoFormFilho* j = p ? p->janelaAtiva() : nullptr;
    if (!j)
        return false;
    Ampulheta ampulheta;

    if (TipoJanela::EhGrafico(j->vgTipo)) {
        QString nome = p->nomeArquivoSalvar(p->texto(6835), QStringLiteral("Bitmaps (*.bmp)"));
        if (nome.isEmpty())
            return false;
        if (!nome.contains(QLatin1Char('.')))
            nome += QStringLiteral(".BMP");
        return j->SalvaFigura(nome);
    }

    if (j->vgSituacao == Situacao::Navegando || j->vgSituacao < 0 || !j->rData())
        return false;
    FonteRegistros& r = *j->rData();
    const bool inserindo = j->vgSituacao == Situacao::Incluindo;

    const QString validacao = j->Executar(0);
    p->habilitaGravar(false);
    if (!validacao.isEmpty()) {
        p->mensagem(validacao, p->texto(44), Icone::Critico);
        if (j->formulario())
            j->formulario()->setFocus();
        j->vgPriVez = false;
        const QList<QWidget*> campos = j->EdBox();
        if (j->Ctrl_Error >= 0 && j->Ctrl_Error < campos.size() && campos.at(j->Ctrl_Error)->isEnabled())
            campos.at(j->Ctrl_Error)->setFocus();
        p->habilitaGravar(true);
        return false;
    }

    j->vgPriVez = true;
    p->habilitaGravar(true);
    bool escrito = false;
    bool salvo = false;
    TentativasBloqueio tentativas;
    for (;;) {
        escrito = false;
        try {
            // Everything the save writes, the row and the window's own rows, is one
            // transaction: it begins before anything is written.
            r.iniciaTransacao();
            if (j->vgSituacao == Situacao::Modificando) {
                const QString msg = j->Executar(3);
                if (!msg.isEmpty())
                    throw ErroRegistro(NumeroInicial(msg), msg);
            }
            j->AjustaMascaraAtual();
            CamposParaRegistro(*j, r);
            r.Update();
            escrito = true;
            r.Move0();
            const QString msg = j->Executar(2);
            if (!msg.isEmpty())
                throw ErroRegistro(NumeroInicial(msg), msg);
            r.confirmaTransacao();
            salvo = true;
        } catch (const ErroRegistro& e) {
            if (!escrito && tentativas.outra(e.numero)) {
                DesfazTentativa(r);
                p->espera(3);
                continue;
            }
            const bool bloqueio = ErrosRegistro::EhBloqueio(e.numero);
            // the kind of failure comes from the engine's code, never from its text
            if (e.numero == ErrosRegistro::ChaveDuplicada)
                p->mensagem(p->texto(162), p->texto(164), Icone::Critico);
            else if (bloqueio)
                p->mensagem(p->texto(6865), p->texto(44), Icone::Critico);
            else if (e.numero == ErrosRegistro::AlteradoPorOutro)
                p->mensagem(p->texto(6855), p->texto(44), Icone::Critico);
            else if (e.numero == ErrosRegistro::ExcluidoPorOutro)
                p->mensagem(p->texto(6860), p->texto(44), Icone::Critico);
            else
                p->mensagem(p->texto(166) + QStringLiteral("\r\n\r\nERRO ") + QString::number(e.numero)
                                + QStringLiteral(" - ") + e.descricao,
                            p->texto(44), Icone::Critico);
            DesfazTentativa(r);
            if ((inserindo || bloqueio) && !escrito) {
                // Nothing was written (a new row, or a row still held by another
                // workstation): the window keeps its situation with everything typed
                // so the user can correct it or save again.
                j->vgPriVez = false;
                FocoPrimeiroCampo(*j);
                AtualizaGrade(*j);
                return false;
            }
            try {
                r.CancelBatch();
                if (inserindo || e.numero == ErrosRegistro::ExcluidoPorOutro)
                    RecuaRegistro(r);
                if (!r.Bof() && !r.Eof())
                    r.Move0();
            } catch (const ErroRegistro&) {
            }
            j->vgPriVez = false;
            if (atualiza) {
                AtualizaBotoes(*j, Situacao::Navegando);
                if (Visivel(j->grid()))
                    j->grid()->setFocus();
            }
        }
        break;
    }

    if (salvo && atualiza) {
        j->vgSituacao = Situacao::Navegando;
        j->vgPriVez = false;
        AtualizaBotoes(*j, Situacao::Navegando);
    }

    AtualizaGrade(*j);
    if (j->vgSituacao != Situacao::Incluindo) {
        try {
            r.Move0();
        } catch (const ErroRegistro&) {
            try {
                r.MoveFirst();
            } catch (const ErroRegistro&) {
            }
        }
        LigaCampos(*j);
    }

    if (salvo && inserindo && atualiza && j->vgTemInclusao.value_or(true) && p->botoes().incluir
        && p->barraVisivel()) {
        QCoreApplication::processEvents();
        p->focoIncluir();
        QCoreApplication::processEvents();
        Incluir();
    }
    return salvo;
}

void Excluir()
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    ContratoFormFilho* j = p ? p->janelaAtiva() : nullptr;
    if (!j || !j->rData())
        return;
    FonteRegistros& r = *j->rData();
    QApplication::beep();
    if (p->perguntaSimNao(p->texto(171) + QLatin1Char('?'), p->texto(44), true)) {
        j->vgPriVez = true;
        Ampulheta ampulheta;
        TentativasBloqueio tentativas;
        for (;;) {
            try {
                r.iniciaTransacao();
                const QString msg = j->Executar(1);
                if (!msg.isEmpty()) {
                    p->mensagem(msg, p->texto(6885), Icone::Critico);
                    r.desfazTransacao();
                } else {
                    try {
                        r.Delete();
                    } catch (const ErroRegistro& e) {
                        if (e.numero != ErrosRegistro::SemRegistroAtual)
                            throw;
                    }
                    r.confirmaTransacao();
                    RecuaRegistro(r);
                    j->vgPriVez = false;
                    AtualizaGrade(*j);
                }
            } catch (const ErroRegistro& e) {
                if (tentativas.outra(e.numero)) {
                    DesfazTentativa(r);
                    p->espera(3);
                    continue;
                }
                QString msg;
                if (ErrosRegistro::EhBloqueio(e.numero))
                    msg = p->texto(6865);
                else if (e.numero == ErrosRegistro::Referenciado)
                    msg = p->texto(6890);
                else if (e.numero == ErrosRegistro::AlteradoPorOutro)
                    msg = p->texto(6855);
                else if (e.numero == ErrosRegistro::ExcluidoPorOutro)
                    msg = p->texto(6860);
                else
                    msg = p->texto(6895) + QString::number(e.numero) + QStringLiteral(" - ") + e.descricao;
                p->mensagem(msg, p->texto(44), Icone::Critico);
                DesfazTentativa(r);
                try {
                    if (e.numero == ErrosRegistro::ExcluidoPorOutro)
                        RecuaRegistro(r);
                } catch (const ErroRegistro&) {
                }
            }
            break;
        }
    }
    j->vgPriVez = false;
    AtualizaBotoes(*j, Situacao::Navegando);
    try {
        if (r.RecordCount() > 0)
            r.Move0();
    } catch (const ErroRegistro&) {
    }
    LigaCampos(*j);
    if (Visivel(j->grid()))
        j->grid()->setFocus();
}

void Cancelar(bool descarta)
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    ContratoFormFilho* j = p ? p->janelaAtiva() : nullptr;
    if (!j)
        return;
    FonteRegistros* r = j->rData();
    j->vgPriVez = true;
    const bool inserindo = j->vgSituacao == Situacao::Incluindo;
    if (descarta && r) {
        try {
            r->CancelBatch();
        } catch (const ErroRegistro&) {
        }
    }
    j->vgPriVez = false;
    j->vgSituacao = Situacao::Navegando;
    if (r) {
        try {
            if (inserindo) {
                RecuaRegistro(*r);
                if (r->RecordCount() > 0)
                    r->MoveLast();
            } else {
                r->Move0();
            }
        } catch (const ErroRegistro&) {
            RecuaRegistro(*r);
        }
    }
    AtualizaBotoes(*j, Situacao::Navegando);
    LigaCampos(*j);
    if (Visivel(j->grid()))
        AtualizaGrade(*j);
    if (inserindo && p->botoes().incluir)
        p->focoIncluir();
}

void Navega(int codigo)
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    ContratoFormFilho* j = p ? p->janelaAtiva() : nullptr;
    if (!j)
        return;
    FonteRegistros* r = j->rData();
    if (j->vgTipo != TipoJanela::Principal && r) {
        j->vgPriVez = true;
        try {
            switch (codigo) {
            case 0: r->MoveFirst(); break;
            case 1: r->MovePrevious(); break;
            case 2: r->MoveNext(); break;
            case 3: r->MoveLast(); break;
            default: break;
            }
            if (r->Eof())
                r->MoveLast();
            else if (r->Bof())
                r->MoveFirst();
            AtualizaPosicao(r);
        } catch (const ErroRegistro& e) {
            if (e.numero == ErrosRegistro::SemRegistroAtual || e.numero == ErrosRegistro::MarcadorInvalido) {
                try {
                    if (r->RecordCount() > 0)
                        r->MoveFirst();
                } catch (const ErroRegistro&) {
                }
            }
        }
    }
    AtualizaBotoes(*j, j->vgSituacao);
    j->vgPriVez = false;
    if (r && !r->Bof() && !r->Eof()) {
        try {
            r->Move0();
        } catch (const ErroRegistro&) {
        }
        AtualizaBotoes(*j, j->vgSituacao);
    }
    LigaCampos(*j);
}

void AtualizaPosicao(FonteRegistros* registros)
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    if (!p)
        return;
    if (!registros) {
        ContratoFormFilho* j = p->janelaAtiva();
        registros = j ? j->rData() : nullptr;
    }
    if (!registros)
        return;
    // A count still being taken is shown once it is known (the window asks again then).
    const FonteRegistros::Contagem c = registros->ContagemConhecida();
    if (!c.exata) {
        p->mostraPosicao(std::nullopt, 0);
        return;
    }
    const int total = c.linhas;
    const int abs = registros->AbsolutePosition();
    const int posicao = total < 1 ? 0 : std::max(0, abs - 1);
    p->mostraPosicao(total, posicao);
}

void RecuaRegistro(FonteRegistros& r)
{
    try {
        if (r.RecordCount() == 0) {
            r.MoveFirst();
        } else {
            r.MovePrevious();
            if (r.Bof())
                r.MoveFirst();
        }
        AtualizaPosicao(&r);
    } catch (const ErroRegistro&) {
        try {
            if (r.RecordCount() > 0)
                r.MoveFirst();
        } catch (const ErroRegistro&) {
        }
    }
}
