#pragma once
// How the C library's heap takes memory back. Decoded pictures come and go
// in big blocks; the heap's defaults keep the room they leave resident.
//
// Threads: call on the main thread at start-up, before the first picture
// is decoded.

// Sets the heap up for the game; does nothing where the C library has no
// such settings. Later calls set the same again.
void SetHeapPolicy();
