// The program's own files and icon in the build and in the installed layout, under any
// prefix: the installed program is told by its private library folder.
#include "Instalacao.h"

#include <QDir>
#include <QIcon>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CasoLayout {
    const char* nome;
    QStringList pastas;     // made under the prefix
    const char* programa;   // the program's folder, under the prefix
    bool instalado;
    const char* pastaDoPrograma;
};

class LayoutInstalado : public ::testing::TestWithParam<CasoLayout> {};

TEST_P(LayoutInstalado, PastaDoProgramaEIcone)
{
    const CasoLayout& c = GetParam();
    QTemporaryDir prefixo;
    ASSERT_TRUE(prefixo.isValid());
    const QDir raiz(prefixo.path());
    for (const QString& p : c.pastas)
        ASSERT_TRUE(raiz.mkpath(p)) << p.toStdString();
    const QString programa = raiz.filePath(QLatin1String(c.programa));
    EXPECT_EQ(Instalacao::instalado(programa), c.instalado);
    EXPECT_EQ(Instalacao::pastaDoPrograma(programa), QDir::cleanPath(raiz.filePath(QLatin1String(c.pastaDoPrograma))));

    // The hicolor PNGs, where the package puts them, make the icon, every size of them.
    const QString apps = QStringLiteral("/apps/") + Instalacao::idDesktop() + QStringLiteral(".png");
    for (int lado : {16, 48}) {
        const QString sub = QStringLiteral("share/icons/hicolor/%1x%1").arg(lado);
        ASSERT_TRUE(raiz.mkpath(sub + QStringLiteral("/apps")));
        QImage i(lado, lado, QImage::Format_ARGB32);
        i.fill(Qt::red);
        ASSERT_TRUE(i.save(raiz.filePath(sub + apps)));
    }
    ASSERT_TRUE(raiz.mkpath(QStringLiteral("share/icons/hicolor/scalable/apps")));
    const QIcon icone = Instalacao::icone(programa);
    EXPECT_EQ(icone.isNull(), !c.instalado);
    if (c.instalado) {
        const QList<QSize> tamanhos = icone.availableSizes();
        EXPECT_TRUE(tamanhos.contains(QSize(16, 16)));
        EXPECT_TRUE(tamanhos.contains(QSize(48, 48)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Instalacao, LayoutInstalado,
    ::testing::Values(
        // cmake --install under any prefix, or the package under /usr: the libraries in
        // the multiarch folder
        CasoLayout{"instalado", {QStringLiteral("bin"), QStringLiteral(QUELMAR_PASTA_BIBLIOTECAS)}, "bin", true,
                   "share/quelmar"},
        // the build: the program in src/, the libraries in lib/
        CasoLayout{"compilacao", {QStringLiteral("src"), QStringLiteral("lib")}, "src", false, "src"},
        // a program copied somewhere on its own
        CasoLayout{"sozinho", {QStringLiteral("bin")}, "bin", false, "bin"}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
