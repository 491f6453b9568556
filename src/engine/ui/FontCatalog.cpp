/*
 * Asks fontconfig for font files in the order they should be tried and hands back plain path
 * strings. Both queries load a configuration of their own, build a pattern, pass it to the shared
 * sorting helper, then free everything and shut fontconfig down. A path enters the list once and
 * the list stops at maxFiles, so earlier finds keep their place. If the configuration cannot be
 * loaded, the result is empty.
 */
#include "engine/ui/FontCatalog.h"

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <string_view>

#include "engine/core/Log.h"

namespace engine {

namespace {
void AddOnce(std::vector<std::string>& files, const char* file) {
    if (!file || !*file || files.size() >= FontCatalog::maxFiles) return;
    if (std::find(files.begin(), files.end(), file) == files.end()) files.emplace_back(file);
}

// The files of the fonts fontconfig sorts for the pattern; with a codepoint, only those holding it.
void AddSorted(FcConfig* config, FcPattern* pat, const uint32_t* codepoint, std::vector<std::string>& files) {
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    // FcTrue trims fonts that add no characters beyond those of the fonts sorted before them.
    FcFontSet* set = FcFontSort(config, pat, FcTrue, nullptr, &result);
    if (!set) return;
    for (int i = 0; i < set->nfont && files.size() < FontCatalog::maxFiles; ++i) {
        FcPattern* font = set->fonts[i];
        if (codepoint) {
            FcCharSet* chars = nullptr;
            // Sorting only ranks fonts by closeness to the pattern, so one without the codepoint
            // can still be in the set. The character set belongs to the font and is not freed
            // here.
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, *codepoint))
                continue;
        }
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) AddOnce(files, reinterpret_cast<const char*>(file));
    }
    // The file strings belong to the set's patterns; AddOnce has copied them by now.
    FcFontSetDestroy(set);
}
}  // namespace

std::vector<std::string> FontCatalog::UiFontFiles() {
    static const char* const wanted[] = {"Comfortaa:bold", "League Spartan:bold"};
    std::vector<std::string> files;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return files;
    for (const char* name : wanted) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
        if (!pat) continue;
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pat, &result);
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        // fontconfig always offers something; only the family asked for counts here.
        const std::string_view want(name, std::string_view(name).find(':'));
        // The name is compared exactly up to the colon, so a substitute from another family is
        // dropped.
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            want == reinterpret_cast<const char*>(family) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            AddOnce(files, reinterpret_cast<const char*>(file));
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pat);
    }
    // Counted before the general sans fonts join, so the message below appears only when no wanted
    // family was found.
    const size_t own = files.size();
    if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans:bold"))) {
        AddSorted(config, pat, nullptr, files);
        FcPatternDestroy(pat);
    }
    if (own == 0 && !files.empty()) Log::Info("no bold rounded font found: trying {} first", files.front());
    FcConfigDestroy(config);
    // Drops fontconfig's process-wide caches too; the file names are all we need from it.
    FcFini();
    return files;
}

std::vector<std::string> FontCatalog::FilesWithCodepoint(uint32_t codepoint) {
    std::vector<std::string> files;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return files;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans:bold"));
    FcCharSet* chars = FcCharSetCreate();
    if (pat && chars && FcCharSetAddChar(chars, codepoint)) {
        // Makes the sort favour fonts with the codepoint; the pattern keeps its own reference, so
        // chars is still released below.
        FcPatternAddCharSet(pat, FC_CHARSET, chars);
        AddSorted(config, pat, &codepoint, files);
    }
    if (chars) FcCharSetDestroy(chars);
    if (pat) FcPatternDestroy(pat);
    FcConfigDestroy(config);
    FcFini();
    return files;
}

}  // namespace engine
