// The game executable: the engine's program entry does everything; the game
// joins in through the hook table (its application entry is KCHookId::AppEntry).
#include "engine/engine/Engine.h"

int main(int argc, char** argv) { return EngineMain(argc, argv); }
