// The UI's font loader: any bytes offered as a font file either are refused or draw a few glyphs'
// distance fields and kerning without a crash, a hang or a read outside the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/ui/FontFace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto face = engine::FontFace::FromBytes(std::vector<uint8_t>(data, data + size));
    if (!face) return 0;
    static constexpr uint32_t probes[] = {'A', 'g', '?', ' ', 0xE9, 0x2014, 0x266B, 0x4E00};
    const float scale = face->ScaleForHeight(40.0f);
    for (uint32_t cp : probes) {
        engine::FontFace::Sdf sdf;
        if (face->RenderSdf(cp, scale, 6, sdf) && sdf.data.size() != static_cast<size_t>(sdf.w) * static_cast<size_t>(sdf.h))
            std::abort();
        for (uint32_t next : probes) (void)face->Kerning(cp, next);
    }
    return 0;
}
