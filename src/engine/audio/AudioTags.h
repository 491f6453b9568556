// Title and artist tags of an audio file (TagLib), for naming the player's own music.
#pragma once
#include <string>

namespace engine {

struct AudioTags {
    std::string title;   // "" when the file has none
    std::string artist;

    // Empty tags for a file that has none or cannot be read.
    static AudioTags Read(const std::string& path);
};

}  // namespace engine
