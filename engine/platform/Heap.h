#pragma once
// How the C library's heap takes memory back. The game's peak memory is
// mostly the software rasteriser's and the pictures', in blocks that come
// and go; the heap's defaults keep the room they leave resident.
//
// Threads: call on the main thread at start-up, before the first big block
// is freed.

// Sets the heap up for the game; does nothing where the C library has no
// such settings. Later calls set the same again.
void SetHeapPolicy();
