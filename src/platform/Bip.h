#pragma once
// The short sound of a refused key or of an alarm. A program without windows makes none;
// the window layer makes it the desktop's (InstalaTelaPlataforma, Tela.h).
void Bip();
// Replaces the sound (nullptr: none).
void DefineBip(void (*bip)());
