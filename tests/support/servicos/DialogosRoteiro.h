#pragma once
// Scripted answers to the program's message and input boxes: answers come from a queue,
// every message shown is recorded. Installed as the program's dialog service on request
// (Dialogos::instala); it uninstalls itself when destroyed.
#include "platform/Dialogos.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>

class DialogosRoteiro : public Dialogos {
public:
    explicit DialogosRoteiro(bool instalar = false)
    {
        if (instalar)
            Dialogos::instala(this);
    }

    Resposta mostra(const Mensagem& m) override
    {
        mostradas_.append(m);
        if (encerramentoPedido())
            return respostaDeParada(m);
        if (!fila_.isEmpty())
            return fila_.takeFirst();
        if (semRoteiro_ != Nenhuma)
            return semRoteiro_;
        const auto botoes = botoesDe(m.botoes);
        return botoes.contains(m.padrao) ? m.padrao : botoes.first();
    }
    // Text questions take their answers from a queue of their own; an empty optional
    // answers Cancel. Unscripted, the box's starting text is returned as if OK was pressed.
    std::optional<QString> pedeTexto(const QString& texto, const QString& titulo = {},
                                     const QString& padrao = {}) override
    {
        perguntasTexto_.append({texto, tituloOuAplicativo(titulo), OkCancelar, SemIcone, Ok});
        if (encerramentoPedido())
            return std::nullopt;
        if (!filaTexto_.isEmpty())
            return filaTexto_.takeFirst();
        return padrao;
    }

    void responde(Resposta r) { fila_.append(r); }
    void responde(std::initializer_list<Resposta> rs)
    {
        for (auto r : rs)
            fila_.append(r);
    }
    // Answer when the queue is empty; Nenhuma means the box's default button.
    void defineSemRoteiro(Resposta r) { semRoteiro_ = r; }

    const QList<Mensagem>& mostradas() const { return mostradas_; }
    int pendentes() const { return int(fila_.size()); }
    void limpa()
    {
        mostradas_.clear();
        fila_.clear();
        filaTexto_.clear();
        perguntasTexto_.clear();
    }

    void respondeTexto(const QString& t) { filaTexto_.append(t); }
    void cancelaTexto() { filaTexto_.append(std::nullopt); }
    // Text questions asked so far, as messages (botoes OkCancelar, padrao holds no text).
    const QList<Mensagem>& perguntasTexto() const { return perguntasTexto_; }
    int textosPendentes() const { return int(filaTexto_.size()); }

private:
    QList<Resposta> fila_;
    QList<std::optional<QString>> filaTexto_;
    QList<Mensagem> perguntasTexto_;
    QList<Mensagem> mostradas_;
    Resposta semRoteiro_ = Nenhuma;
};
