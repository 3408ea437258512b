/*
 * Edits the client table on top of JanelaCadastro, which supplies the boxes, grid and record
 * handling. The constructor binds boxes and columns, and the overrides add the client rules: a
 * proposed code for a new row, checks before saving, and a refusal to delete a client in use.
 * leCampos feeds these checks by copying code, name and tax number from the boxes or from the
 * current row. NovoCliente stands apart and needs no window of this class.
 */
#include "frmCliente.h"

#include "CadastroBanco.h"
#include "RegrasCadastro.h"
#include "data/Banco.h"
#include "platform/Dialogos.h"
#include "shell/Textos.h"

#include <QInputDialog>

frmCliente::frmCliente(QWidget* pai)
    : JanelaCadastro({QStringLiteral("frmCliente"), QStringLiteral("SELECT * FROM CLIENTES ORDER BY NOME"),
                      QStringLiteral("NOME"), {QStringLiteral("CODIGO")}, true, true, true, 8, QSize(6045, 5180)},
                     pai)
{
    // The first number is the index that campo(), rotulo() and textoCampo() take. valida and
    // carregaTextos count on the indexes running from 0 to 8 in this order.
    novoCampo(0, QStringLiteral("CODIGO"), 0, 0, 1175, 3, QStringLiteral("999"), 10, 0)->setAlignment(Qt::AlignHCenter);
    novoCampo(1, QStringLiteral("NOME"), 1, 0, 1170, 53, {}, 10, 1);
    novoCampo(2, QStringLiteral("ENDERECO"), 2, 0, 18, 52, {}, 10, 2);
    novoCampo(3, QStringLiteral("BAIRRO"), 3, 0, 1195, 21, {}, 10, 3);
    novoCampo(4, QStringLiteral("CIDADE"), 4, 0, 19, 26, {}, 10, 4);
    novoCampo(5, QStringLiteral("UF"), 5, 0, 21, 2, QStringLiteral("!!"), 10, 5);
    novoCampo(6, QStringLiteral("CEP"), 6, 0, 15, 9, QStringLiteral("99999-999"), 10, 6);
    novoCampo(7, QStringLiteral("FONE"), 7, 0, 20, 18, {}, 10, 7);
    novoCampo(8, QStringLiteral("CNPJ"), 8, 0, 16, 18, QStringLiteral("99.999.999/9999-99"), 10, 8);
    // The order here sets the grid positions; the titles in carregaTextos must follow it.
    const std::pair<const char*, int> colunas[] = {{"CODIGO", 1180}, {"NOME", 1185},  {"CNPJ", 1220},
                                                   {"ENDERECO", 1190}, {"BAIRRO", 1195}, {"CEP", 1205},
                                                   {"CIDADE", 1210}, {"UF", 1200},    {"FONE", 1215}};
    for (const auto& [c, t] : colunas)
        novaColuna(QLatin1String(c), t);
}

// With dosCampos the texts typed so far are read, otherwise the stored row. With no current row
// the members keep their earlier values.
void frmCliente::leCampos(bool dosCampos)
{
    if (!dosCampos && !temLinha())
        return;
    codigo_ = dosCampos ? textoCampo(0) : valorLinha(QStringLiteral("CODIGO")).toString();
    nome_ = dosCampos ? textoCampo(1) : valorLinha(QStringLiteral("NOME")).toString();
    cnpj_ = dosCampos ? textoCampo(8) : valorLinha(QStringLiteral("CNPJ")).toString();
}

QString frmCliente::valida()
{
    leCampos(true);
    Cadastro::Validacao v = Cadastro::ValidaCliente(nome_, cnpj_);
    if (v.ok()) {
        QStringList textos;
        for (int i = 0; i <= 8; ++i)
            textos << textoCampo(i);
        // The list is filled in index order, so the position found is also the box number: a
        // character outside Windows-1252 in BAIRRO gives 3, and Ctrl_Error points to box 3.
        const int fora = Cadastro::CampoForaWin1252(textos);
        if (fora >= 0)
            v = {3164, TextoRes(3164), fora};
    }
    Ctrl_Error = v.campo;
    return v.mensagem;
}

QString frmCliente::antesExcluir()
{
    // The stored row is read, not the boxes, because its code is the one the delete concerns.
    leCampos(false);
    // A client whose code recordings or registers carry stays: they would lose it. Nor
    // does one go whose use could not be read.
    QString erro;
    const std::optional<bool> uso = Cadastro::ClienteEmUso(modData::vgConexao(), codigo_, &erro);
    if (!uso)
        return erro;
    if (*uso)
        return TextoRes(22300);
    return {};
}

void frmCliente::padroesNovo()
{
    QString erro;
    const QString codigo = Cadastro::ProximoCodigoCliente(modData::vgConexao(), &erro);
    if (codigo.isEmpty() && !erro.isEmpty())
        Dialogos::atual().erro(erro, TextoRes(44));
    // Without a code the column is set to null rather than to an empty text, and the box stays
    // blank.
    registros().SetValor(QStringLiteral("CODIGO"), codigo.isEmpty() ? QVariant() : QVariant(codigo));
    campo(0)->setText(codigo);
    codigo_ = codigo;
}

void frmCliente::HabilitaChave()
{
    leCampos(true);
    // The code is the key, so it can be typed for a new client but not changed on an existing one.
    campo(0)->setEnabled(vgSituacao == Situacao::Incluindo);
}

void frmCliente::carregaTextos()
{
    setWindowTitle(TextoRes(1130));
    const int rotulos[] = {1175, 1170, 18, 1195, 19, 21, 15, 20, 16};
    for (int i = 0; i < 9; ++i)
        rotulo(i)->setText(TextoRes(rotulos[i]));
    const int titulos[] = {1180, 1185, 1220, 1190, 1195, 1205, 1210, 1200, 1215};
    for (int i = 0; i < 9; ++i)
        grade()->DefineTitulo(i, TextoRes(titulos[i]));
}

QString NovoCliente(QWidget* pai)
{
    return Cadastro::NovoCliente(
        modData::vgConexao(),
        [pai](const QString& prompt, const QString& titulo, const QString& padrao) {
            // The call-back receives the prompt first, while getText wants the title first. Cancel
            // gives an empty text.
            return QInputDialog::getText(pai, titulo, prompt, QLineEdit::Normal, padrao);
        },
        Dialogos::atual());
}
