// Quelmar: energy metering and supervision.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setOrganizationName(QStringLiteral("Quelmar"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Quelmar"));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
