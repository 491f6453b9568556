// The installed fonts fontconfig offers the UI: the game's own font and the ones to try after
// it, and the fonts that hold a codepoint the chosen font lacks. Files only; nothing is opened here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FontCatalog {
public:
    static constexpr size_t maxFiles = 24;  // files offered per question

    // A bold rounded face first, then the bold sans faces fontconfig sorts after it.
    static std::vector<std::string> UiFontFiles();
    // Bold sans first, the fonts whose character set holds the codepoint, best first.
    static std::vector<std::string> FilesWithCodepoint(uint32_t codepoint);
};

}  // namespace engine
