#include "Tentativas.h"

#include "Espera.h"

namespace {
constexpr int kExcecaoOcupado = 6;
} // namespace

FimTentativas Tenta(const PoliticaTentativas& politica, const std::function<bool()>& parar,
                    const std::function<ResultadoTentativa(int)>& uma)
{
    FimTentativas f;
    for (int t = 1; t <= politica.tentativas; ++t) {
        if (!politica.pararDepois && parar && parar()) {
            f.parado = true;
            return f;
        }
        ++f.feitas;
        const ResultadoTentativa v = uma(t);
        if (politica.pararDepois && parar && parar()) {
            f.parado = true;
            return f;
        }
        if (v == ResultadoTentativa::Aceita) {
            f.aceita = true;
            return f;
        }
        if (v == ResultadoTentativa::Termina)
            return f;
        if (t < politica.tentativas) {
            if (politica.entreTentativas)
                politica.entreTentativas(t);
            Pausa(politica.pausa, parar);
        }
    }
    return f;
}

ResultadoTentativa Julga(const PoliticaTentativas& politica, const RespostaModBus& r)
{
    if (politica.aceita ? politica.aceita(r) : !r.falhou())
        return ResultadoTentativa::Aceita;
    // Either exception form: the standard one is Excecao, the maker's a failure with its code.
    const bool excecao = r.estado == RespostaModBus::Excecao || (r.estado == RespostaModBus::Falha && r.codigoExcecao);
    if (excecao && (r.codigoExcecao == kExcecaoOcupado ? politica.ocupadoTermina : politica.excecaoTermina))
        return ResultadoTentativa::Termina;
    if (politica.desiste && politica.desiste(r))
        return ResultadoTentativa::Termina;
    return ResultadoTentativa::Repete;
}
