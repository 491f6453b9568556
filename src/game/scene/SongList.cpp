/*
 * Publishes the list as the shop, then passes the song count and current song on before the
 * manager starts and generates, with the tutorial following only when it is asked for.
 */
#include "game/scene/SongList.h"

#include "engine/core/Reflect.h"
#include "game/audio/AudioHandler.h"
#include "game/core/Mess.h"

namespace game {

void SongList::Start() {
    Publish(this);
    // An empty list also ends at 0, which is no valid index, so the empty check below must stay.
    if (currItem < 0 || currItem >= ItemCount()) currItem = 0;
    Mess* mess = Mess::instance;
    if (!mess) return;
    mess->songsEnded = Zandor::inte(ItemCount(), "songEnded");
    if (AudioHandler::instance && !songs.empty()) AudioHandler::instance->OnSongChanged(songs[static_cast<size_t>(currItem)]);
    mess->StartMe();
    mess->Generate(!mess->playTutorial);
    if (mess->playTutorial) mess->StartTutorial();
}

int SongList::ItemSaveID(int i) const {
    // An index outside the list gives 0.
    return i >= 0 && i < ItemCount() ? songs[static_cast<size_t>(i)].saveID : 0;
}

void SongList::Reflect(engine::Reflector& r) {
    r.Field("currItem", currItem);
    // Names and ids go out as copies, so changing them leaves the songs untouched.
    std::vector<std::string> names;
    std::vector<int> ids;
    for (const Song& s : songs) {
        names.push_back(s.name);
        ids.push_back(s.saveID);
    }
    r.Field("songs", names);
    r.Field("saveIDs", ids);
}

}  // namespace game
