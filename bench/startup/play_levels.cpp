// Plays one level of the real game through the test driver and reports, as
// one JSON line on standard output, the peak resident memory when the first
// screen is up and after the level has been played, and for the play itself
// the frames, the wall time and the main thread's processor time.
//
// With --real-time the engine keeps its real clock, and the figures are the
// whole process's processor time (every thread, the driver's included) per
// wall second while the game rests on its title and then inside the level
// for the seconds given, with no input, and per presented frame while the
// picture's rows are dragged across for the same time. Presented frames are
// counted by present_probe (LD_PRELOAD); without it they are -1.
//   play_levels <pack folder>/<level file> <frames of play>
//   play_levels --real-time <pack folder>/<level file> <seconds>
// Runs in a folder holding a copy of the game's Resources; XDG_DATA_HOME
// points at a scratch folder.
//
// The driver's clock moves only by the frame limiter's sleeps, so frames
// follow each other without waiting: the frame rate reported is what the
// machine can draw, the processor time per frame is the main thread's work.
#include <dlfcn.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/app/Game.h"
#include "game/screens/AppEntry.h"
#include "game/app/GameHooks.h"
#include "tests/driver/GameDriver.h"

namespace {

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

double Seconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The level's picture: width, height and the filled cells row by row
// (element type 100 is a cell of the picture, 101 an empty one).
struct Picture {
    int width = 0, height = 0;
    std::vector<bool> filled;
};

bool ReadPicture(const std::string& path, Picture& picture) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const std::size_t grid = xml.find("grid=\"");
    if (grid == std::string::npos) return false;
    if (std::sscanf(xml.c_str() + grid + 6, "%d %d", &picture.width, &picture.height) != 2) return false;
    std::size_t at = xml.find("<gElements");
    while (at != std::string::npos) {
        at = xml.find("type=\"", at);
        if (at == std::string::npos) break;
        at += 6;
        picture.filled.push_back(std::atoi(xml.c_str() + at) == 100);
    }
    return picture.width > 0 && picture.height > 0 &&
           picture.filled.size() == static_cast<std::size_t>(picture.width) * picture.height;
}

// Every run of a row's filled cells, as (row, first column, last column).
struct Run {
    int row, first, last;
};

std::vector<Run> Runs(const Picture& picture) {
    std::vector<Run> runs;
    for (int row = 0; row < picture.height; ++row)
        for (int col = 0; col < picture.width;) {
            if (!picture.filled[row * picture.width + col]) {
                ++col;
                continue;
            }
            int end = col;
            while (end + 1 < picture.width && picture.filled[row * picture.width + end + 1]) ++end;
            runs.push_back({row, col, end});
            col = end + 1;
        }
    return runs;
}

bool StartLevel(KCGameDriver& d, const std::string& level) {
    bool started = false;
    d.OnMain([&] {
        gcGame* game = gcTheGame();
        if (!game) return;
        if (KCWindow* title = KCGameDriver::FindShown("Title")) title->Hide(KCShowMode::Immediate);
        started = game->Gameplay().LoadLevel(level);
        if (started) game->Gameplay().LoadResources();
    });
    return started;
}

long Presented() {
    using Count = long (*)();
    static const Count count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "vantor_presented_frames"));
    return count ? count() : -1;
}

// Processor time of the whole process, wall time and presented frames
// between Begin and End.
struct Span {
    double cpu0 = 0, wall0 = 0, cpu = 0, wall = 0;
    long presents0 = 0, presents = 0;
    void Begin() {
        cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        wall0 = Seconds(CLOCK_MONOTONIC);
        presents0 = Presented();
    }
    void End() {
        cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        wall = Seconds(CLOCK_MONOTONIC) - wall0;
        presents = presents0 < 0 ? -1 : Presented() - presents0;
    }
    void Rest(double seconds) {
        Begin();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        End();
    }
    std::string Json(const char* name) const {
        char text[256];
        std::snprintf(text, sizeof text,
                      "\"%s_cores\":%.4f,\"%s_presents_per_s\":%.2f,\"%s_cpu_ms_per_present\":%.3f,"
                      "\"%s_presents\":%ld,\"%s_s\":%.2f",
                      name, wall > 0 ? cpu / wall : 0.0, name, wall > 0 && presents >= 0 ? presents / wall : -1.0,
                      name, presents > 0 ? 1000.0 * cpu / static_cast<double>(presents) : -1.0, name, presents, name,
                      wall);
        return text;
    }
};

// The title and the level at rest, then the level's rows dragged across.
int RealTime(const std::string& file, const std::string& level, const Picture& picture, double seconds) {
    KCGameDriver driver;
    driver.UseSystemClock();
    Span title, rest, drag;
    bool titleShown = false, started = false;
    driver.Run([&](KCGameDriver& d) {
        if (!d.Until([] { return GameState() == gcGameState::Running; }, 100000)) return;
        titleShown = d.WaitShown("Title", 100000);
        d.WaitHidden("Fade_Transition", 100000);
        if (!titleShown) return;
        // Whatever the title still animates as it comes in has stopped.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        title.Rest(seconds);

        started = StartLevel(d, level);
        if (!started) return;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        rest.Rest(seconds);

        // Press on a run's first cell, move over its cells in quarter cells,
        // release on its last; on to the next run until the time is up.
        const std::vector<Run> runs = Runs(picture);
        drag.Begin();
        for (std::size_t i = 0; i < runs.size() && Seconds(CLOCK_MONOTONIC) - drag.wall0 < seconds; ++i) {
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            bool found = false;
            d.OnMain([&] {
                found = KCGameDriver::CellCentre({runs[i].first, runs[i].row}, x0, y0) &&
                        KCGameDriver::CellCentre({runs[i].last, runs[i].row}, x1, y1);
            });
            if (!found) break;
            d.Press(x0, y0);
            const int steps = 4 * (runs[i].last - runs[i].first);
            for (int s = 1; s <= steps; ++s) d.MoveTo(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps);
            d.Release(x1, y1);
        }
        drag.End();
    });
    std::printf("{\"level\":\"%s\",\"title_shown\":%s,\"level_started\":%s,%s,%s,%s}\n", file.c_str(),
                titleShown ? "true" : "false", started ? "true" : "false", title.Json("title").c_str(),
                rest.Json("level").c_str(), drag.Json("drag").c_str());
    return started && titleShown ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool realTime = argc > 1 && std::string(argv[1]) == "--real-time";
    if (realTime) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: play_levels [--real-time] <pack folder>/<level file> <frames of play | seconds>\n");
        return 2;
    }
    const std::string file = argv[1];
    // The game names a pack's level by the pack's repository and the file.
    std::string level = file;
    const std::size_t slash = level.find('/');
    if (slash != std::string::npos) level[slash] = ' ';
    const int playFrames = std::atoi(argv[2]);
    Picture picture;
    if (!ReadPicture("Resources/" + file, picture)) {
        std::fprintf(stderr, "play_levels: cannot read the picture of Resources/%s\n", file.c_str());
        return 2;
    }
    if (realTime) return RealTime(file, level, picture, std::atof(argv[2]));

    KCGameDriver driver;
    long firstScreenKb = -1, playedKb = -1;
    bool titleShown = false, started = false, won = false;
    int frames = 0;
    double wall = 0, cpu = 0;
    driver.Run([&](KCGameDriver& d) {
        // The loading screen hands over by itself once the game has loaded.
        if (!d.Until([] { return GameState() == gcGameState::Running; }, 3000)) return;
        titleShown = d.WaitShown("Title", 1200);
        d.WaitHidden("Fade_Transition", 600);
        d.OnMain([&] { firstScreenKb = PeakResidentKb(); });

        started = StartLevel(d, level);
        if (!started) return;
        d.Frames(5);

        // Every run of a row's cells is one drag; the frames are spread
        // evenly between the drags so the play lasts the frames asked for.
        const std::vector<Run> runs = Runs(picture);
        double wallStart = 0, cpuStart = 0, cpuEnd = 0;
        d.OnMain([&] {
            wallStart = Seconds(CLOCK_MONOTONIC);
            cpuStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
        });
        const int frameStart = d.FrameCount();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            d.DragCells({runs[i].first, runs[i].row}, {runs[i].last, runs[i].row});
            const int due = static_cast<int>(static_cast<long>(playFrames) * static_cast<long>(i + 1) /
                                             static_cast<long>(runs.size()));
            const int done = d.FrameCount() - frameStart;
            if (due > done) d.Frames(due - done);
        }
        if (d.FrameCount() - frameStart < playFrames) d.Frames(playFrames - (d.FrameCount() - frameStart));
        d.OnMain([&] {
            cpuEnd = Seconds(CLOCK_THREAD_CPUTIME_ID);
            wall = Seconds(CLOCK_MONOTONIC) - wallStart;
            playedKb = PeakResidentKb();
            gcGame* game = gcTheGame();
            won = game && game->Gameplay().Board().GetProgress() >= 1.0f;
        });
        frames = d.FrameCount() - frameStart;
        cpu = cpuEnd - cpuStart;
    });
    std::printf("{\"level\":\"%s\",\"title_shown\":%s,\"level_started\":%s,\"won\":%s,"
                "\"first_screen_hwm_kb\":%ld,\"played_hwm_kb\":%ld,\"frames\":%d,\"wall_s\":%.3f,"
                "\"fps\":%.1f,\"cpu_ms_per_frame\":%.3f}\n",
                file.c_str(), titleShown ? "true" : "false", started ? "true" : "false", won ? "true" : "false",
                firstScreenKb, playedKb, frames, wall, wall > 0 ? frames / wall : 0.0,
                frames > 0 ? 1000.0 * cpu / frames : 0.0);
    return started && titleShown ? 0 : 1;
}
