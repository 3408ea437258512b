#pragma once
// The message-box service Dialogos::atual() gives when none is installed. A program
// without windows keeps the silent one (nothing shown: every box answers Nenhuma, every
// input box Cancel); the window layer puts the boxes on screen in its place
// (InstalaTelaPlataforma, Tela.h).
class Dialogos;

namespace DialogosPadrao {
// servico: not owned, lives as long as the program. fechaAbertas: closes the boxes on
// screen with their stop answer when the program must end (may be null).
void define(Dialogos* servico, void (*fechaAbertas)());
}  // namespace DialogosPadrao
