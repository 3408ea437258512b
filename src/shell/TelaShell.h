#pragma once
// The shell's services that only a program with windows has (the desktop's clipboard),
// with the platform's (InstalaTelaPlataforma): a program with windows installs them once,
// before its first window.
void InstalaTelaShell();
