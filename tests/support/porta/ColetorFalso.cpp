// A stand-in for the collector service holding a serial port: a program named as the
// service that opens the port as the service does (its lock file and exclusive use).
//   quelmar-coletor PORT
// Prints "aberta" once the port is open, then holds it until its input closes.
#include <QCoreApplication>
#include <QSerialPort>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelmar-coletor"));
    if (argc != 2) {
        std::fprintf(stderr, "uso: quelmar-coletor PORTA\n");
        return 2;
    }
    QSerialPort porta(QString::fromLocal8Bit(argv[1]));
    if (!porta.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "%s\n", qPrintable(porta.errorString()));
        return 1;
    }
    std::printf("aberta\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
