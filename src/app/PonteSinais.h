#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C) handed to the main thread as a Qt
// signal, so that they end the program through its ordinary closing path.
//
// The handler only writes the signal number into a pipe; a QSocketNotifier on the other
// end emits recebido() from the event loop. The Firebird client library takes SIGINT and
// SIGTERM for itself on its first attach and, left alone, shuts its engine down under
// the open connections; its shutdown is refused here for that cause, and reafirma()
// puts our handlers back after each opening of the database.
#include <QObject>

class QSocketNotifier;

class PonteSinais : public QObject {
    Q_OBJECT
public:
    // Installs the handlers once for the process; later calls return the same bridge.
    // Needs the application object.
    static PonteSinais& instala();
    // Our handlers again, in place of whatever a library installed meanwhile.
    static void reafirma();

signals:
    void recebido(int sinal);

private:
    PonteSinais();
    ~PonteSinais() override;
    void le();

    QSocketNotifier* notificador_ = nullptr;
};
