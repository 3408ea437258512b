#pragma once
// The voltage-quality chart: never shown. The quality report hands it the band limits,
// the period and the rows of the period (instant and the three phase voltages, in
// ascending time), calls GeraGrafico and writes the picture where it wants it.
#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "SysGraf.h"


class frmGrafQuali {
public:
    struct Linha {
        QDateTime Data;
        std::optional<double> Vr, Vs, Vt;  // empty: no reading (not drawn)
    };
    // Gives the next row into the argument; false at the end.
    using FonteLinhas = std::function<bool(Linha&)>;

    // The picture's size in twips.
    static constexpr int kLarguraTwips = 9750;
    static constexpr int kAlturaTwips = 3930;

    frmGrafQuali();

    // Caption of the window the report loads (text 233).
    QString Caption;

    FonteLinhas rMov;
    QDateTime vData1;
    QDateTime vData2;
    double vIntervalo = 0;  // kept for the caller; the chart does not use it
    int CritInf1 = 0, CritInf2 = 0;
    int PrecInf1 = 0, PrecInf2 = 0;
    int PrecSup1 = 0, PrecSup2 = 0;
    int CritSup1 = 0, CritSup2 = 0;

    // Builds the chart from the rows (MontaGrafico) and draws it into the picture.
    void GeraGrafico(const std::function<bool()>& cancelado = {});

    // Fills a new chart from the rows: points and their labels, the three phases, the scale,
    // the band lines and their names. The run's cancel request (none: the rows are read
    // to their end), asked before each row, stops the reading; the rows read so far stay.
    void MontaGrafico(SysGraf& g, const std::function<bool()>& cancelado = {});

    // The last picture (9750 × 3930 twips at 96 dpi).
    const QImage& imagem() const { return imagem_; }

private:
    QImage imagem_;
};
