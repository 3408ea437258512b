/*
 * Exercises IniFile on real files in a temporary folder: parsing, editing, saving and one-shot
 * reads. A test either writes raw bytes first or builds the content through an IniFile; edits
 * reach the disk with grava, and the result is then checked byte by byte or through a second
 * IniFile.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "IniFile.h"

namespace {
// A file that cannot be opened reads as empty bytes.
QByteArray le(const QString& caminho)
{
    QFile f(caminho);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Replaces any earlier content; the QFile closes on return, so the bytes are there for the next
// reader.
void escreve(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(dados);
}
}  // namespace

class IniFileTeste : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay declared after dir, which builds the path; the file itself does not exist until a
    // test writes it.
    QString arq = dir.filePath(QStringLiteral("prog.prs"));
};

TEST_F(IniFileTeste, ReadsSectionsAndKeysWithoutRegardToCase)
{
    escreve(arq, "; comment\r\n[Geral]\r\nNome = KM4300T \r\nVazio=\r\n[Outra]\nX=1\n");
    const IniFile ini(arq);
    EXPECT_EQ(ini.le(QStringLiteral("geral"), QStringLiteral("NOME")), QStringLiteral("KM4300T"));
    // A key present with no value gives an empty string; the default "p" is only for a missing key
    // or section.
    EXPECT_EQ(ini.le(QStringLiteral("GERAL"), QStringLiteral("vazio"), QStringLiteral("p")), QString());
    EXPECT_EQ(ini.le(QStringLiteral("Geral"), QStringLiteral("Falta"), QStringLiteral("p")), QStringLiteral("p"));
    EXPECT_EQ(ini.le(QStringLiteral("Nenhuma"), QStringLiteral("X"), QStringLiteral("p")), QStringLiteral("p"));
    EXPECT_EQ(ini.le(QStringLiteral("outra"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(ini.secoes(), (QStringList{QStringLiteral("Geral"), QStringLiteral("Outra")}));
    EXPECT_TRUE(ini.contem(QStringLiteral("GERAL"), QStringLiteral("vazio")));
    EXPECT_FALSE(ini.contem(QStringLiteral("GERAL"), QStringLiteral("falta")));
}

TEST_F(IniFileTeste, RewriteKeepsCommentsOrderAndWritesCp1252WithCrLf)
{
    escreve(arq, "; cabeçalho\n[A]\nUm=1\n\n[B]\nDois=2\n");
    IniFile ini(arq);
    // The key is matched without regard to case and keeps the file's spelling: "UM" changes the
    // value of "Um".
    ini.escreve(QStringLiteral("a"), QStringLiteral("UM"), QStringLiteral("Vazão"));
    // A new key goes after its section's last key, ahead of the blank line before [B]; a new
    // section goes at the end.
    ini.escreve(QStringLiteral("A"), QStringLiteral("Tres"), QStringLiteral("3"));
    ini.escreve(QStringLiteral("C"), QStringLiteral("Quatro"), QStringLiteral("4"));
    ASSERT_TRUE(ini.grava());
    // The comment's bytes come back as they were; new text is written in cp1252.
    EXPECT_EQ(le(arq), QByteArray("; cabe\xC3\xA7"
                                  "alho\r\n[A]\r\nUm=Vaz\xE3o\r\nTres=3\r\n\r\n[B]\r\nDois=2\r\n[C]\r\nQuatro=4\r\n"));
    EXPECT_EQ(IniFile(arq).le(QStringLiteral("A"), QStringLiteral("Um")), QStringLiteral("Vazão"));
}

TEST_F(IniFileTeste, DeletesKeysAndSections)
{
    // The file does not exist yet, so the object starts with no sections.
    IniFile ini(arq);
    ini.escreve(QStringLiteral("S"), QStringLiteral("K1"), QStringLiteral("a"));
    ini.escreve(QStringLiteral("S"), QStringLiteral("K2"), QStringLiteral("b"));
    ini.escreve(QStringLiteral("T"), QStringLiteral("K"), QStringLiteral("c"));
    ini.apagaChave(QStringLiteral("s"), QStringLiteral("k1"));
    ini.apagaSecao(QStringLiteral("t"));
    ASSERT_TRUE(ini.grava());
    const IniFile lido(arq);
    EXPECT_EQ(lido.chaves(QStringLiteral("S")), QStringList{QStringLiteral("K2")});
    EXPECT_FALSE(lido.contemSecao(QStringLiteral("T")));
}

TEST_F(IniFileTeste, OneShotCallsAndMissingOrUnwritableFiles)
{
    EXPECT_EQ(IniFile::leValor(dir.filePath(QStringLiteral("falta.ini")), QStringLiteral("S"), QStringLiteral("K"),
                               QStringLiteral("p")),
              QStringLiteral("p"));
    IniFile ini(arq);
    ini.escreve(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    ASSERT_TRUE(ini.grava());
    EXPECT_EQ(IniFile::leValor(arq, QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("v"));
    // The folders are not there and grava does not make them, so the save reports false.
    IniFile semPasta(dir.filePath(QStringLiteral("nao/existe/x.ini")));
    semPasta.escreve(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_FALSE(semPasta.grava());
}
