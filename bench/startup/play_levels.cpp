// Plays one level of the real game through the test driver and reports, as
// one JSON line on standard output, the peak resident memory when the first
// screen is up and after the level has been played, and for the play itself
// the frames, the wall time and the main thread's processor time.
//   play_levels <pack folder>/<level file> <frames of play>
// Runs in a folder holding a copy of the game's Resources; XDG_DATA_HOME
// points at a scratch folder.
//
// The driver's clock moves only by the frame limiter's sleeps, so frames
// follow each other without waiting: the frame rate reported is what the
// machine can draw, the processor time per frame is the main thread's work.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/Game.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: play_levels <pack folder>/<level file> <frames of play>\n");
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

        d.OnMain([&] {
            gcGame* game = gcTheGame();
            if (!game) return;
            if (KCWindow* title = KCGameDriver::FindShown("Title")) title->Hide(KCShowMode::Immediate);
            started = game->Gameplay().LoadLevel(level);
            if (started) game->Gameplay().LoadResources();
        });
        if (!started) return;
        d.Frames(5);

        // Every run of a row's cells is one drag; the frames are spread
        // evenly between the drags so the play lasts the frames asked for.
        std::vector<std::pair<int, int>> runs;
        std::vector<int> runRow;
        for (int row = 0; row < picture.height; ++row)
            for (int col = 0; col < picture.width;) {
                if (!picture.filled[row * picture.width + col]) {
                    ++col;
                    continue;
                }
                int end = col;
                while (end + 1 < picture.width && picture.filled[row * picture.width + end + 1]) ++end;
                runs.emplace_back(col, end);
                runRow.push_back(row);
                col = end + 1;
            }
        double wallStart = 0, cpuStart = 0, cpuEnd = 0;
        d.OnMain([&] {
            wallStart = Seconds(CLOCK_MONOTONIC);
            cpuStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
        });
        const int frameStart = d.FrameCount();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const int x0 = runs[i].first, x1 = runs[i].second, y = runRow[i];
            d.DragCells({x0, y}, {x1, y});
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
