#pragma once
// The data layer's services that only a program with windows has (the progress window of
// the structure adaptation), with the shell's and the platform's (InstalaTelaShell): a
// program with windows installs them once, before its first window.
void InstalaTelaDados();
