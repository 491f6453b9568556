// Stand-in for the music shop until the music selection screen exists: holds the catalogue's
// songs in shop order, applies the current one to the beat clock and starts the game manager.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "game/audio/Song.h"
#include "game/core/MusicShop.h"

namespace game {

class SongList : public engine::ComponentT<SongList>, public MusicShop {
    BEATROLL_COMPONENT(SongList)

    std::vector<Song> songs;
    int currItem = 0;

    int ExecutionOrder() const override { return -50; }  // after the game manager and the clocks
    void Start() override;
    void Reflect(engine::Reflector& r) override;

    int CurrItem() const override { return currItem; }
    int ItemCount() const override { return static_cast<int>(songs.size()); }
    int ItemSaveID(int i) const override;
};

}  // namespace game
