// What saved progress and analytics need of the music shop: the current song, the number
// of songs and each song's save id. The music selection screen publishes itself as the shop.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class MusicShop {
public:
    virtual ~MusicShop() = default;
    virtual int CurrItem() const = 0;
    virtual int ItemCount() const = 0;
    virtual int ItemSaveID(int i) const = 0;

    // The save id of a song still being prepared (its real one is known once it is made): no
    // progress is read or written under it.
    static constexpr int pendingSaveID = -2000000000;

    // The save number of song i: its save id minus the number of songs in the shop.
    int SaveNumber(int i) const { return ItemSaveID(i) - ItemCount(); }
    // Whether song i's progress has a place in the store yet.
    bool Saves(int i) const { return ItemSaveID(i) != pendingSaveID; }

    // The published shop, or null when there is none (it is a component, so a handle).
    static MusicShop* Current() { return dynamic_cast<MusicShop*>(published.Get()); }
    static void Publish(engine::Component* shop) { published = shop; }

private:
    static inline engine::Handle<engine::Component> published;
};

}  // namespace game
