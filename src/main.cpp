// Beatroll's entry point: the game registers its scenes, then the application runs.
#include "engine/app/Application.h"
#include "game/scene/GameSetup.h"

int main(int argc, char** argv) { return engine::Application::Main(argc, argv, game::GameSetup::Hooks()); }
