/*
 * On the animation event "IsOut" this disables the menu's post-process layer, if there is a menu
 * with one, and deactivates its own object in either case.
 */
#include "game/ui/PostProcessor.h"

#include "engine/anim/AnimationEvents.h"
#include "engine/core/GameObject.h"
#include "engine/render/PostProcessLayer.h"
#include "game/core/Menu.h"

namespace game {

void PostProcessor::IsOut() {
    if (Menu* menu = Menu::instance)
        if (engine::PostProcessLayer* layer = menu->postProcessLayer.Get()) layer->SetEnabled(false);
    gameObject()->SetActive(false);
}

void PostProcessor::RegisterEvents() {
    engine::AnimationEvents::Register<PostProcessor>("IsOut", [](PostProcessor& p, const engine::AnimEvent&) { p.IsOut(); });
}

}  // namespace game
