// Entry point of every test binary: a QApplication exists for the whole run so that
// widgets, timers and event loops work; the platform is offscreen unless set.
#include "Filhos.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// The case in course, for a crash report: a binary that runs many cases in one process
// must still name the case that brought it down.
char g_casoEmCurso[512] = "";

void anunciaQueda(int sinal)
{
    static const char antes[] = "\n[  CRASHED ] ";
    static const char depois[] = " ended the binary with a signal\n";
    (void)!write(STDERR_FILENO, antes, sizeof antes - 1);
    (void)!write(STDERR_FILENO, g_casoEmCurso, strnlen(g_casoEmCurso, sizeof g_casoEmCurso));
    (void)!write(STDERR_FILENO, depois, sizeof depois - 1);
    EncerraFilhos();
    std::signal(sinal, SIG_DFL);
    std::raise(sinal);
}

class CasoEmCurso : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo& caso) override
    {
        std::snprintf(g_casoEmCurso, sizeof g_casoEmCurso, "%s.%s", caso.test_suite_name(), caso.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { g_casoEmCurso[0] = '\0'; }
};

// Bounds each case when the binary runs many cases in one process
// (QUELMAR_TEMPO_CASO seconds): a case that runs longer is named on stderr and the
// binary ends, so a hang costs one case's bound and the report says which case it was.
class VigiaDoCaso : public ::testing::EmptyTestEventListener
{
public:
    explicit VigiaDoCaso(int segundos) : limite_(segundos)
    {
        fio_ = std::thread([this] { vigia(); });
    }

    ~VigiaDoCaso() override
    {
        {
            std::lock_guard<std::mutex> trava(m_);
            fim_ = true;
        }
        cv_.notify_all();
        fio_.join();
    }

    void OnTestStart(const ::testing::TestInfo& caso) override
    {
        std::lock_guard<std::mutex> trava(m_);
        nome_ = std::string(caso.test_suite_name()) + "." + caso.name();
        inicio_ = std::chrono::steady_clock::now();
        emCurso_ = true;
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> trava(m_);
        emCurso_ = false;
    }

private:
    void vigia()
    {
        std::unique_lock<std::mutex> trava(m_);
        while (!fim_) {
            cv_.wait_for(trava, std::chrono::seconds(1));
            if (fim_ || !emCurso_)
                continue;
            if (std::chrono::steady_clock::now() - inicio_ > std::chrono::seconds(limite_)) {
                std::fprintf(stderr, "\n[  TIMEOUT ] %s ran longer than %d s; the binary stops here\n",
                             nome_.c_str(), limite_);
                std::fflush(stderr);
                std::fflush(stdout);
                EncerraFilhos();
                std::_Exit(124);
            }
        }
    }

    const int limite_;
    std::mutex m_;
    std::condition_variable cv_;
    bool fim_ = false;
    bool emCurso_ = false;
    std::string nome_;
    std::chrono::steady_clock::time_point inicio_;
    std::thread fio_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Settings, logs and documents of a test run land in a home of its own, never in the
    // real one of whoever runs the tests. Tests that need other folders set their own.
    QTemporaryDir casa;
    if (casa.isValid()) {
        const QByteArray raiz = casa.path().toLocal8Bit();
        qputenv("HOME", raiz);
        qputenv("XDG_CONFIG_HOME", raiz + "/.config");
        qputenv("XDG_DATA_HOME", raiz + "/.local/share");
        qputenv("XDG_CACHE_HOME", raiz + "/.cache");
        qputenv("XDG_STATE_HOME", raiz + "/.local/state");
    }

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setOrganizationName(QStringLiteral("Quelmar"));

    bool ok = false;
    const int limite = qEnvironmentVariableIntValue("QUELMAR_TEMPO_CASO", &ok);
    VigiaDoCaso* vigia = ok && limite > 0 ? new VigiaDoCaso(limite) : nullptr;
    auto& ouvintes = ::testing::UnitTest::GetInstance()->listeners();
    if (vigia)
        ouvintes.Append(vigia);
    ouvintes.Append(new CasoEmCurso);
    for (int sinal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sinal, anunciaQueda);
    // Whatever ends the binary through exit() (its end, a library giving up on its
    // connection) takes the programs its cases started along: a child left running
    // would hold the test's output open and outlive the run.
    std::atexit(EncerraFilhos);
    const int resultado = RUN_ALL_TESTS();
    if (vigia)
        delete ouvintes.Release(vigia);
    return resultado;
}
