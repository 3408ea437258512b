#pragma once
// An X display of the benchmark's own (Xvfb on a free display number) and what a user
// does on it: sees a window come up with its title, and types keys on it (XTEST, as a
// keyboard would). Windows are followed by their map and unmap events, so the moment a
// window comes up is the moment the server mapped it, not the next look at the screen.
// Xvfb, and every program started after MorreComOBench, get a parent-death signal: they
// end with the benchmark however it ends.
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

// The child gets SIGKILL when this process ends, even by SIGKILL. Call before start().
void MorreComOBench(QProcess& processo);

class TelaX
{
public:
    TelaX();
    ~TelaX();
    TelaX(const TelaX&) = delete;
    TelaX& operator=(const TelaX&) = delete;

    bool ok() const { return d_ != nullptr; }
    QString erro() const { return erro_; }
    QString nome() const { return nome_; }  // ":N", for DISPLAY

    // The first top-level window mapped whose title holds the text, waited for up to
    // prazo; 0 when none came. quando: the moment its map was seen, on relogio.
    unsigned long esperaMapeada(const QString& titulo, std::chrono::milliseconds prazo,
                                const QElapsedTimer& relogio, qint64* quando = nullptr);
    // Waits up to prazo for the window to be unmapped or gone; false when it stays.
    bool esperaSair(unsigned long janela, std::chrono::milliseconds prazo);
    // Gives the window the keyboard focus and presses and releases the key (an X key
    // name: "Return").
    void tecla(unsigned long janela, const char* nome);
    // Titles of the windows mapped now.
    QStringList titulos();

private:
    void leEventos(int esperaMs);
    void mapeou(unsigned long janela);
    QString tituloDe(unsigned long janela);

    QProcess xvfb_;
    QString nome_;
    QString erro_;
    void* d_ = nullptr;      // Display*
    void* xtst_ = nullptr;   // libXtst, loaded at run time (the set-up installs only its library)
    int (*teclaX_)(void*, unsigned int, int, unsigned long) = nullptr;
    unsigned long nomeNet_ = 0, utf8_ = 0;
    QHash<unsigned long, QString> mapeadas_;  // mapped top-level windows and their titles
};
