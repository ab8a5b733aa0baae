// The floor the game is measured against: a bare SDL window with an OpenGL
// 3.3 core context, cleared and presented every frame, nothing else. Runs
// until its window is closed or the given number of seconds has passed.
//   bare_window [seconds]
#include <cstdlib>

#include "reference_window.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    ReferenceWindow w;
    if (!w.Open("bare_window")) return 1;
    w.Run(seconds, [] {});
    w.Close();
    return 0;
}
