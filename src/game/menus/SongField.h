// One song entry of the music selection: cover, name, price tag and the tick of an
// unlocked song, and a ring round the cover that fills while the song is being prepared;
// pressing it selects the song.
#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/menus/SongCover.h"

namespace game {

class SongField : public engine::ComponentT<SongField> {
    BEATROLL_COMPONENT(SongField)
    static constexpr glm::vec4 wonTickColor{159.0f / 255.0f, 1.0f, 74.0f / 255.0f, 1.0f};

    engine::Handle<SongCover> coverImage;
    engine::Handle<engine::Text> nameText;
    engine::Handle<engine::Animator> anim;
    engine::Handle<engine::GameObject> cost;
    engine::Handle<engine::Graphic> tick;  // the tick icon
    engine::Handle<engine::GameObject> ring;  // shown while the song is being prepared
    engine::Handle<engine::Image> ringFill;   // its radial fill: the preparation's progress
    int song = -1;                            // the song's index in the list

    // The ring shows `progress` (0 … 1) while the song is not ready, and goes once it is.
    void ShowPreparation(bool ready, float progress);

    // The tick of a song played to its end: green with its shadow on.
    void SetWonTick();
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
