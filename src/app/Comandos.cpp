#include "Comandos.h"

namespace {

ItemComando Menu(const char* nome, const char* legenda, int id)
{
    return ItemComando{nome, nullptr, legenda, id};
}

ItemComando Sep(const char* menu, const char* nome = "")
{
    return ItemComando{nome, menu, "-", 0, nullptr, Acao::Separador};
}

ItemComando Item(const char* menu, const char* nome, const char* legenda, int id, Acao acao,
                 const char* janela = nullptr, const char* atalho = nullptr)
{
    ItemComando i{nome, menu, legenda, id, atalho, acao, janela};
    return i;
}

// A report of the report table, opened through its window (the report's title and what
// its dialog asks for are its row's).
ItemComando Rel(const char* nome, const char* legenda, int id, const char* janela)
{
    return ItemComando{nome, "mnuRelatorio", legenda, id, nullptr, Acao::Relatorio, janela};
}

ItemComando Com(ItemComando i, std::function<void(ItemComando&)> f)
{
    f(i);
    return i;
}

QList<ItemComando> MontaMenus()
{
    QList<ItemComando> m;
    const auto desligado = [](ItemComando& i) { i.habilitadoAoCarregar = false; };

    m << Menu("mnuArquivo", "&Arquivo", 6305)
      << Item("mnuArquivo", "mnuOpcoes", "&Configurações", 6788, Acao::Configuracoes, "frmConfig")
      << Item("mnuArquivo", "mnuImpMDB", "Importar Dados &MDB...", 6789, Acao::Modal, "frmImpMDB")
      << Sep("mnuArquivo")
      << Item("mnuArquivo", "mnuArqTransp", "Assistente para Arquivamento e Transporte...", 6791, Acao::Modal, "frmArqWiz")
      << Item("mnuArquivo", "mnuRestaura", "Restauração...", 6792, Acao::Modal, "frmResWiz")
      << Sep("mnuArquivo", "mnuFileBar5")
      << Item("mnuArquivo", "mnuForcaAdap", "Otimizar Banco de Dados...", 6793, Acao::OtimizaBanco)
      << Sep("mnuArquivo")
      << Com(Item("mnuArquivo", "mnuImprimir", "&Imprimir...", 6325, Acao::Imprimir, nullptr, "Ctrl+P"), desligado)
      << Item("mnuArquivo", "mnuConfigImp", "Con&figura Impressora...", 6330, Acao::ConfiguraImpressora)
      << Sep("mnuArquivo")
      << Item("mnuArquivo", "mnuSair", "Sai&r", 6355, Acao::Sair);

    m << Menu("mnuEditar", "&Editar", 6360)
      << Com(Item("mnuEditar", "mnuIncluir", "&Incluir", 6365, Acao::Incluir, nullptr, "Ctrl+I"), desligado)
      << Com(Item("mnuEditar", "mnuModificar", "Modificar", 6794, Acao::Modificar, nullptr, "Ctrl+O"), desligado)
      << Com(Item("mnuEditar", "mnuExcluir", "E&xcluir", 6375, Acao::Excluir, nullptr, "Ctrl+E"), desligado)
      << Com(Item("mnuEditar", "mnuGravar", "&Gravar", 6380, Acao::Gravar, nullptr, "Ctrl+G"), desligado)
      << Com(Item("mnuEditar", "mnuCancelar", "Cancela&r", 6385, Acao::Cancelar, nullptr, "Ctrl+A"), desligado)
      << Sep("mnuEditar")
      << Com(Item("mnuEditar", "mnuConsu", "&Consultar", 6795, Acao::Consultar, nullptr, "Ctrl+B"), desligado)
      << Com(Item("mnuEditar", "mnuPesquisa", "P&esquisar", 6400, Acao::Pesquisar, "frmPesquisa", "Ctrl+F"), desligado)
      << Sep("mnuEditar");
    const char* nav[][4] = {{"mnuPrimeiro", "Pri&meiro", "6405", "F5"},
                            {"mnuAnterior", "&Anterior", "4830", "F6"},
                            {"mnuProximo", "&Próximo", "6410", "F7"},
                            {"mnuUltimo", "Ú&timo", "6415", "F8"}};
    for (int i = 0; i < 4; ++i)
        m << Com(Item("mnuEditar", nav[i][0], nav[i][1], QByteArray(nav[i][2]).toInt(), Acao::Navega, nullptr, nav[i][3]),
                 [i](ItemComando& c) {
                     c.argumento = i;
                     c.habilitadoAoCarregar = false;
                 });

    m << Menu("mnuExibir", "E&xibir", 6420)
      << Com(Item("mnuExibir", "mnuBarFer", "&Barra de Ferramentas", 6425, Acao::BarraFerramentas),
             [](ItemComando& c) { c.marcado = true; });

    m << Menu("mnuCadastro", "&Cadastro", 6430)
      << Item("mnuCadastro", "mnuCadCli", "&Clientes", 6435, Acao::TrazJanela, "frmCliente")
      << Item("mnuCadastro", "mnuCadInstala", "&Instalações", 6796, Acao::ModalDescarrega, "frmCadInstala")
      << Sep("mnuCadastro")
      << Item("mnuCadastro", "mnuCadEquip", "&Equipamentos", 6440, Acao::TrazJanela, "frmEquip")
      << Sep("mnuCadastro")
      << Item("mnuCadastro", "mnuCadFxTensao", "&Faixas de Tensão", 9881, Acao::TrazJanela, "frmFxTensao")
      << Item("mnuCadastro", "mnuTabEve", "&Tabela de Eventos", 6445, Acao::TrazJanela, "frmTabEve");

    m << Menu("mnuConsultas", "Co&nsulta", 6797)
      << Item("mnuConsultas", "mnuConCH", "Conteúdos &Harmônicos", 6460, Acao::TrazJanela, "frmConCH")
      << Sep("mnuConsultas")
      << Item("mnuConsultas", "mnuConConsumo", "&Consumos Coletados", 6798, Acao::TrazJanela, "frmConConsumo")
      << Item("mnuConsultas", "mnuConED", "&Entradas Digitais", 6799, Acao::TrazJanela, "frmConED")
      << Item("mnuConsultas", "mnuConMed", "&Medições", 6455, Acao::TrazJanela, "frmConMed");

    m << Menu("mnuGra", "&Gráfico", 6465)
      << Item("mnuGra", "mnuGrafCH", "Conteúdos Harmônicos", 6480, Acao::NovaJanela, "frmGrafCH")
      << Com(Item("mnuGra", "mnuGrafCH2", "Harmônicos - Momentâneo", 6485, Acao::NovaJanela, "frmGrafCH2"),
             [](ItemComando& c) { c.visivel = Visibilidade::Nunca; })
      << Sep("mnuGra")
      << Item("mnuGra", "mnuGrafConsCol", "Consumos Coletados", 6798, Acao::NovaJanela, "frmGrafConsCol")
      << Item("mnuGra", "mnuGrafDem", "Demandas", 1320, Acao::NovaJanela, "frmGrafDem")
      << Item("mnuGra", "mnuGrafED", "&Entradas Digitais", 6799, Acao::NovaJanela, "frmGrafED")
      << Item("mnuGra", "mnuGrafMed", "&Medidas Elétricas", 6470, Acao::NovaJanela, "frmGrafMed")
      << Item("mnuGra", "mnuGrafSim", "Simulação &FP", 6800, Acao::NovaJanela, "frmGrafSim")
      << Item("mnuGra", "mnuGrafSPMed", "Sobrepostos - Medidas Elétricas", 6801, Acao::NovaJanela, "frmGrafSPMed1");

    m << Menu("mnuRelatorio", "&Relatório", 6495)
      << Rel("mnuRelCH", "Conteúdos &Harmônicos", 6460, "frmRelatorio:CH")
      << Rel("mnuRelConsumos", "Consumos Coletados", 6798, "frmRelatorio:RELCONSCOL")
      << Rel("mnuRelDemanda", "&Demanda", 6490, "frmRelatorio:DEMANDA")
      << Rel("mnuRelED", "&Entradas Digitais", 6799, "frmRelatorio:ENTPULSO")
      << Rel("mnuRelMed", "&Medições", 6455, "frmRelatorio:MED")
      << Sep("mnuRelatorio")
      << Rel("mnuRelFalta", "Falta de Energia", 6735, "frmRelatorio:FALTA")
      << Rel("mnuRelOcorre", "Ocorrências", 6505, "frmRelatorio:OCORRE")
      << Sep("mnuRelatorio")
      << Rel("mnuRelCusto", "Custos de Energia", 6802, "frmRelatorio:RELCUSTO")
      << Rel("menuRelCusto3", "Custos de Energia da Instalação", 6803, "frmRelatorio:RELCUSTO3")
      << Com(Rel("menuRelCusto_P", "Custos de Energia da Instalação Estendida", 6823, "frmRelatorio:RELCUSTO_P"), desligado)
      << Rel("mnuRelCustoRat", "Custos de Energia por Rateio", 6804, "frmRelatorio:RELCUSTO2")
      << Rel("mnuCustoDigital", "Custos de Entradas Digitais", 6819, "frmRelatorio:CUSTODIGITAL")
      << Rel("mnuCustoInstDigital", "Custos da Instalação de Entradas Digitais", 6824, "frmRelatorio:CUSTODIGITAL_INST")
      << Sep("mnuRelatorio")
      << Rel("mnuRelEstat", "Estatística", 6805, "frmRelatorio:ESTAT")
      << Rel("mnuRelInstCon", "Instalação Consolidada", 6806, "frmRelatorio:CONS_INST")
      << Rel("mnuRelQuali", "Qualidade da Energia", 6807, "frmRelatorio:RELQUALI");

    m << Menu("mnuServico", "&Serviço", 6515)
      << Item("mnuServico", "mnuSupOnLine", "Supervisão On-Line", 4135, Acao::Modal, "frmOnLine", "Ctrl+R")
      << Item("mnuServico", "mnuPanConsumo", "Painel de Consumo", 6808, Acao::Modal, "frmPainelConsumo")
      << Item("mnuServico", "mnuPainelDigital", "Painel de Entradas Digitais", 6809, Acao::Modal, "frmPainelDigital")
      << Sep("mnuServico")
      << Item("mnuServico", "mnuColeta", "&Coleta de Registros", 6810, Acao::Modal, "frmColeta", "Ctrl+T")
      << Item("mnuServico", "mnuColeAuto", "Coleta &Automática", 9882, Acao::ColetaAutomatica, "frmColeta", "F3")
      << Sep("mnuServico")
      << Item("mnuServico", "mnuManut", "&Manutenção", 6530, Acao::Modal, "frmManut")
      << Item("mnuServico", "mnuProgram", "&Programação", 6535, Acao::Modal, "frmProgram", "F12")
      << Sep("mnuServico")
      << Item("mnuServico", "mnuInstRA", "Instalação de Rede Ativa", 6811, Acao::Modal, "frmInstRa")
      << Sep("mnuServico")
      << Item("mnuServico", "mnuCnfGateway", "Configuração Gateway ModBus-TCP/IP", 9883, Acao::Modal, "frmGateway")
      << Com(Item("mnuServico", "mnuIntMlog", "Interpretar Coleta MLOG.TXT", 21565, Acao::Modal, "frmIntMlog"),
             [](ItemComando& c) { c.visivel = Visibilidade::ModoInter; })
      << Com(Item("mnuServico", "mnuCalibra", "Laboratório / Calibrador", 21251, Acao::Modal, "frmCalibra"),
             [](ItemComando& c) { c.visivel = Visibilidade::ModoCalibra; })
      << Item("mnuServico", "mnuQlGate", "Qualificar Gateways da Rede", 9718, Acao::Modal, "frmQlGateway")
      << Com(Item("mnuServico", "mnuTestIU", "Simulador IU", 21250, Acao::Modal, "frmTestIU"),
             [](ItemComando& c) { c.visivel = Visibilidade::ModoTeste; });

    m << Menu("mnuWindow", "&Janela", 6540)
      << Item("mnuWindow", "mnuWindowCascade", "&Cascata", 6545, Acao::Cascata)
      << Item("mnuWindow", "mnuWindowTileHorizontal", "Dividir &Horizontal", 6550, Acao::LadoALadoHorizontal)
      << Item("mnuWindow", "mnuWindowTileVertical", "Dividir &Vertical", 6555, Acao::LadoALadoVertical)
      << Item("mnuWindow", "mnuWindowArrangeIcons", "&Organizar Ícones", 6560, Acao::OrganizaIcones);

    m << Menu("mnuHelp", "Aj&uda", 6565)
      << Item("mnuHelp", "mnuManual", "Manual do &Usuário", 6812, Acao::Manual)
      << Item("mnuHelp", "mnuVisMod", "Visualiza &Modificações", 6570, Acao::Modificacoes)
      << Sep("mnuHelp")
      << Item("mnuHelp", "mnuHelpAbout", "&Sobre este Software...", 6813, Acao::Sobre, "frmAbout");

    // The grid pop-up menu: never in the bar.
    m << Com(Menu("M_PropGrade", "PropGrades", 0), [](ItemComando& c) { c.visivel = Visibilidade::Nunca; })
      << Item("M_PropGrade", "M_Grd_OrdCol", "&Ordenar coluna", 6816, Acao::OrdenaColuna)
      << Item("M_PropGrade", "M_Grd_ApgCol", "&Ocultar &colunas", 6817, Acao::OcultaColunas)
      << Item("M_PropGrade", "M_Grd_Constroi", "&Remontar a grade", 6590, Acao::RemontaGrade)
      << Item("M_PropGrade", "M_Grd_Tot", "&Totalizar a coluna", 6595, Acao::TotalizaColuna)
      << Item("M_PropGrade", "M_Exp_Txt", "&Exportar Arquivo TXT", 6600, Acao::ExportaTxt);
    return m;
}

QList<ItemComando> MontaBotoes()
{
    const auto desligado = [](ItemComando& i) { i.habilitadoAoCarregar = false; };
    QList<ItemComando> b;
    b << Com(Item(nullptr, "botIncluir", "Incluir registro", 6840, Acao::Incluir), desligado)
      << Com(Item(nullptr, "botGravar", "Gravar registro", 6841, Acao::Gravar), desligado)
      << Com(Item(nullptr, "botCancelar", "Cancelar alterações", 6842, Acao::Cancelar), desligado)
      << Com(Item(nullptr, "botModificar", "Modificar registro", 6843, Acao::Modificar), desligado)
      << Com(Item(nullptr, "botExcluir", "Excluir registro", 6844, Acao::Excluir), desligado)
      << Com(Item(nullptr, "botImprimir", "Imprime registro/consulta/gráfico", 6845, Acao::Imprimir), desligado)
      << Com(Item(nullptr, "botPesquisa", "Pesquisa registros", 6846, Acao::Pesquisar, "frmPesquisa"), desligado);
    const char* nav[][2] = {{"botPrimeiro", "Primeiro registro"},
                            {"botAnterior", "Registro anterior"},
                            {"botProximo", "Próximo registro"},
                            {"botUltimo", "Último registro"}};
    for (int i = 0; i < 4; ++i)
        b << Com(Item(nullptr, nav[i][0], nav[i][1], 6847 + i, Acao::Navega), [i](ItemComando& c) {
            c.argumento = i;
            c.habilitadoAoCarregar = false;
        });
    b << Item(nullptr, "botOnLine", "Supervisão On-Line", 4135, Acao::Modal, "frmOnLine")
      << Item(nullptr, "botPainel", "Painel de Consumo", 6808, Acao::Modal, "frmPainelConsumo")
      << Item(nullptr, "botCalc", "Ativar Calculadora", 6818, Acao::Calculadora)
      << Item(nullptr, "botPnDigital", "Painel de Entradas Digitais", 6809, Acao::Modal, "frmPainelDigital")
      << Com(Item(nullptr, "botCalibra", "Laboratório / Calibrador", 21251, Acao::Modal, "frmCalibra"),
             [](ItemComando& c) { c.visivel = Visibilidade::ModoCalibra; });
    return b;
}

} // namespace

const QList<ItemComando>& ItensMenu()
{
    static const QList<ItemComando> itens = MontaMenus();
    return itens;
}

const QList<ItemComando>& BotoesBarra()
{
    static const QList<ItemComando> botoes = MontaBotoes();
    return botoes;
}

const ItemComando* Comando(const QString& nome)
{
    for (const auto* lista : {&ItensMenu(), &BotoesBarra()})
        for (const ItemComando& i : *lista)
            if (nome == QLatin1String(i.nome))
                return &i;
    return nullptr;
}

const QStringList& MenusDeDados()
{
    static const QStringList m{"mnuOpcoes", "mnuForcaAdap", "mnuProgram", "mnuQlGate", "mnuCnfGateway", "mnuImpMDB",
                               "mnuArqTransp", "mnuRestaura", "mnuTestIU", "mnuCalibra", "mnuIntMlog"};
    return m;
}

const QStringList& ComandosComunicacao()
{
    static const QStringList c{"mnuServico", "botOnLine", "botPainel", "botPnDigital", "botCalibra"};
    return c;
}
