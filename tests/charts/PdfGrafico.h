#pragma once
// Printing a chart into a PDF file instead of on paper (the file typed in the print
// dialog, see DialogoImpressao.h), and reading the file back.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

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
