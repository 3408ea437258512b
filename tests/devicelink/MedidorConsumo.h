#pragma once
// A simulated KM8530R with the consumption memory (serial ending "D"), its rings of 100
// measurements, 30 occurrences and 20 harmonic waveforms starting where the test says,
// filled from one start instant: periodic measurements every 15 min, an occurrence every
// hour, the harmonics of R and r every two hours and a consumption record every 15 min.
// Its firmware version (2.30 unless the test says) decides the samples of a harmonic
// record: as many as the collection's model of it reads (the catalogue's long-wave
// firmware, or the model row's CH_T_R of 16 the tests set).
#include "MemoriaSimulada.h"
#include "Registros.h"

#include <QDateTime>
#include <QSet>

struct MedidorConsumo {
    // The samples of a harmonic record in the model's row (CH_T_R) the tests use.
    static constexpr int kAmostrasLinha = 16;

    DispositivoSimulado dev{0, 1};
    MemoriaSimulada mem{dev};
    QDateTime inicio;
    GeradorMedidas gerador{20240101, inicio, 900};
    QDateTime proximoEvento = inicio.addSecs(450);
    QDateTime proximoHarm = inicio.addSecs(600);
    QDateTime proximoConsumo = inicio;
    int consumos = 0;
    int amostras = kAmostrasLinha;  // per harmonic record

    MedidorConsumo(const QDateTime& inicioRegistros, int medidasEI, int ocorrenciasEI, int harmonicosEI,
                   const QString& versao = QStringLiteral("2.30"))
        : inicio(inicioRegistros)
    {
        dev.modelo = QStringLiteral("KM8530R");
        dev.versao = versao;
        amostras = Coleta::Modelo::De(dev.modelo, dev.serie, versao, false, kAmostrasLinha).nAmostras;
        mem.defineMedidas(medidasEI, 100);
        mem.defineOcorrencias(ocorrenciasEI, 30);
        mem.defineHarmonicos(harmonicosEI, 20, amostras);
        mem.defineConsumo();
        mem.defineFatos(220, 100, 1);
        gerador.tensaoNominal = 127;
        gerador.correnteMaxima = 40;
        gerador.escalaCorrente = 0.2;
    }
    // n periodic measurements, n / 4 occurrences, n / 8 harmonic instants of R and r.
    void grava(int n)
    {
        mem.gravaMedidas(gerador, n);
        for (int i = 0; i < n / 4; ++i) {
            ValoresMedida v;
            v.codigo = 30;
            v.instante = proximoEvento;
            v.tensao[0] = v.tensao[1] = v.tensao[2] = 127;
            mem.grava(AreaMemoria::Ocorrencias, RegistroSimulado::Medida(v));
            proximoEvento = proximoEvento.addSecs(3600);
        }
        for (int i = 0; i < n / 8; ++i) {
            const auto ciclo = RegistroSimulado::Ciclo(amostras, {1000, 0, 100});
            mem.grava(AreaMemoria::Harmonicos, RegistroSimulado::Harmonico(proximoHarm, 'R', ciclo));
            mem.grava(AreaMemoria::Harmonicos, RegistroSimulado::Harmonico(proximoHarm, 'r', ciclo));
            proximoHarm = proximoHarm.addSecs(7200);
        }
    }
    void gravaConsumo(int n)
    {
        for (int i = 0; i < n; ++i) {
            ValoresConsumo c;
            c.instante = proximoConsumo;
            c.ativo = 1000 + 10 * consumos;
            c.volume1 = 500 + 90 * consumos;
            c.volume2 = 20 * consumos;
            mem.poe(AreaMemoria::Consumo, kConsumoInicio + consumos, RegistroSimulado::Consumo(c));
            proximoConsumo = proximoConsumo.addSecs(900);
            ++consumos;
        }
    }
    // The instants of every record with one on the device, per area.
    QSet<QDateTime> instantes(AreaMemoria a, int primeiro, int quantidade) const
    {
        QSet<QDateTime> s;
        for (int e = primeiro; e <= primeiro + quantidade; ++e)
            if (const auto t = Coleta::InstanteRegistro(mem.registro(a, e), a == AreaMemoria::Consumo ? 0 : 1))
                s.insert(*t);
        return s;
    }
};
