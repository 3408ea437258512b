#pragma once
// How the C library's allocator gives heap memory back to the system.
//
// By default glibc returns the free top of a heap to the system as soon as it passes
// 128 KiB and raises that bound only after the program frees a block it had mapped on its
// own. Code that takes a few hundred KiB and frees them again in a loop then pays, on
// every turn, a system call to give the memory back and a page fault for each of its pages
// when it takes them again: the cabinets' compression (a compressor of about 300 KiB set
// up and freed for every 32 KiB block) spent a third to over half of its time so, in a
// process that had not yet raised the bounds. ajusta() fixes
// both bounds once, before the program starts any thread.
namespace Alocador {

// A freed block at the top of a heap stays with the process up to this size.
constexpr long DevolveAcimaDe = 32L * 1024 * 1024;
// Blocks from this size on are mapped on their own and go back to the system when freed.
constexpr long MapeiaAPartirDe = 16L * 1024 * 1024;

// Sets both bounds. False where the C library refused them (or is not glibc).
bool ajusta();

}  // namespace Alocador
