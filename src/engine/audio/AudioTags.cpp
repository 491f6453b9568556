#include "engine/audio/AudioTags.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

// Tags are outside input: control characters go, spaces at the ends go, and a name stays short.
std::string Clean(const TagLib::String& s) {
    std::string t = s.to8Bit(true);
    t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }), t.end());
    const auto first = t.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    t = t.substr(first, t.find_last_not_of(' ') - first + 1);
    constexpr size_t limit = 120;
    if (t.size() > limit) {
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 letter
        t.resize(cut);
    }
    return t;
}

}  // namespace

AudioTags AudioTags::Read(const std::string& path) {
    AudioTags tags;
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || !file.tag()) return tags;
    tags.title = Clean(file.tag()->title());
    tags.artist = Clean(file.tag()->artist());
    return tags;
}

}  // namespace engine
