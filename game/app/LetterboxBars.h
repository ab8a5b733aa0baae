#pragma once
// The letterbox bars: the tile and line sprites of "data data.xml" drawn
// beside (or above and below) the canvas when the game fills the desktop.

// False when the file is missing or does not parse (the start then fails).
bool LoadBars();
// At the end of every render hook; nothing unless fullscreen or mobile.
void DrawBars();
void FreeBars();
