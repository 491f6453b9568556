// Beatroll's entry point: the game registers its scenes, then the application runs.
#include "engine/anim/UiGallery.h"
#include "engine/app/Application.h"
#include "engine/ui/UiSystem.h"
#include "game/scene/GameSetup.h"

int main(int argc, char** argv) {
    engine::Application::GameHooks hooks = game::GameSetup::Hooks();
    hooks.installModules = [] {
        engine::UiSystem::Install();
        engine::UiGallery::Register();
    };
    return engine::Application::Main(argc, argv, hooks);
}
