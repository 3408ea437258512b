#pragma once
// Processes a test starts end with the test, however the test ends: by its last line,
// a failed assertion, a crash, a library that calls exit(), or a kill from outside.
#include <QProcess>

// The child gets a parent-death signal (SIGKILL) before it runs its program: it ends
// when the process that started it ends, even by SIGKILL. Call before start(). The
// thread that starts the child must outlive it (the signal follows that thread).
void MorreComOTeste(QProcess& processo);

// Sends SIGKILL to every child of this process still running. Only system calls:
// safe in a fatal-signal handler and in exit paths (the test entry point calls it).
void EncerraFilhos();
