#pragma once
// The platform services that only a program with windows has: message boxes on screen
// (DialogosTela), the desktop's beep, the program's icon and name on the desktop. The
// libraries below the windows reach them through Dialogos::atual() and Bip(); a program
// with windows installs them once, before its first window.
void InstalaTelaPlataforma();
