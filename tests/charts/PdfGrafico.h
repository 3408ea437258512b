#pragma once
// Printing a chart into a PDF file instead of on paper, and reading the file back.
#include "Captura.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

// The printer the next print chooses writes the PDF file pdf.
inline void imprimeEmPdf(const QString& pdf)
{
    InstalaEscolhaImpressora([pdf](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
}

// The PDF file pdf holds one page, in landscape (as pdfinfo reads it).
inline void confereUmaPaginaDeitada(const QString& pdf)
{
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString saida = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << saida.toStdString();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(saida);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << "landscape";
}
