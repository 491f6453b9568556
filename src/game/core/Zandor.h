// Small shared helpers of the game: the persisted per-song integer array (one store key
// per song) and the easing used by the revive moves.
#pragma once
#include <string>
#include <vector>

namespace Zandor {

// One integer per song of the music shop, saved under key + the song's save number.
// Elements load lazily on first read; -1 marks an element not loaded (nor written) yet.
class inte {
public:
    inte() = default;
    inte(int length, std::string key);

    // The element, read from the store on first use (0 when the key is absent).
    int Value(int i);
    // Writes every loaded or assigned element to its key.
    void Save() const;
    const std::string& Key() const { return key; }

    std::vector<int> values;

private:
    std::string key;
};

namespace Math {
// usualVal at progress 0 and 1, highVal at 0.5, eased by a cosine.
float LerpAndBack(float usualVal, float highVal, float progress);
}  // namespace Math

}  // namespace Zandor
