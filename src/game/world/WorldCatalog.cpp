/*
 * Turns the text of the worlds file into Data records and hands back either the complete list or
 * one error message. Load reads the file into a string for Parse, which runs ReadWorld and then
 * Validate on one list entry after another and stops at the first fault. The section readers check
 * the shape of the JSON and throw DataFault, while Validate checks values and links between
 * sections and returns a "field: reason" string. Parse turns both into the same kind of message,
 * adding the world's label. The caller's list is filled only after the last check has passed.
 */
#include "game/world/WorldCatalog.h"

#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <utility>

#include "game/core/JsonReader.h"
#include "game/world/PlantMeshes.h"

namespace game {

namespace {

using nlohmann::json;

// The world file's reader: the common fields and its own (colours, plant lists).
class Reader : public JsonReader {
public:
    using JsonReader::JsonReader;

    // An absent key leaves `out` untouched, so the value the record started with stands.
    void Color(const char* key, glm::vec3& out) {
        if (Has(key)) out = ParseColor(At(key), Path(key));
    }
    // An absent key keeps the list as it is, while a present one replaces it, even with an empty
    // array. Only the names are stored here; Validate checks later that each one belongs to a
    // plant of the same world.
    void Plants(const char* key, std::vector<PlantRef>& out) {
        if (!Has(key)) return;
        const json& v = At(key);
        if (!v.is_array()) Fail(key, "must be a list of plant names");
        out.clear();
        for (const json& e : v) {
            if (!e.is_string()) Fail(key, "must be a list of plant names");
            out.push_back(PlantRef{e.get<std::string>(), {}});
        }
    }

    static glm::vec3 ParseColor(const json& v, const std::string& path) {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            // The digits are checked before the conversion because std::stoul stops quietly at the
            // first character it cannot use: "12 456" would pass as 0x12. The search starts at 1
            // to skip the '#'.
            if (s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
                // Each byte is shifted down, masked and scaled to 0..1: "#ff8000" gives 255, 128
                // and 0, so (1.0, 0.502, 0.0).
                return glm::vec3((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255) / 255.0f;
            }
        }
        throw DataFault{path, "must be a colour \"#rrggbb\""};
    }
};

// Keys are [time, value] (smooth tangents from the neighbours) or [time, value, in, out].
engine::AnimationCurve ReadCurve(const json& v, const std::string& path) {
    if (!v.is_array() || v.empty()) throw DataFault{path, "must be a list of keys [time, value]"};
    std::vector<engine::Keyframe> keys;
    std::vector<bool> explicitTangents;
    for (const json& k : v) {
        // Three numbers are refused: a key gives both tangents or neither.
        bool ok = k.is_array() && (k.size() == 2 || k.size() == 4);
        for (size_t i = 0; ok && i < k.size(); ++i) ok = k[i].is_number();
        if (!ok) throw DataFault{path, "must be a list of keys [time, value] or [time, value, in, out]"};
        engine::Keyframe key{k[0].get<float>(), k[1].get<float>()};
        if (k.size() == 4) {
            key.inTangent = k[2].get<float>();
            key.outTangent = k[3].get<float>();
        }
        // Equal times are refused too, as the slope below divides by the difference of two key
        // times. The comparison is on floats, so two times that round to the same float count as
        // equal.
        if (!keys.empty() && !(key.time > keys.back().time))
            throw DataFault{path, "key times must be ascending"};
        keys.push_back(key);
        explicitTangents.push_back(k.size() == 4);
    }
    // Slopes need a second pass because a key's slope depends on the key after it. A lone key has
    // no neighbour and keeps the tangents it was built with.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (explicitTangents[i] || keys.size() < 2) continue;
        // An end key stands in for its missing neighbour, which makes its slope one-sided. For
        // keys (0, 0), (0.5, 1), (1, 0) the slopes are 1 / 0.5 = 2, then 0 / 1 = 0, then -1 / 0.5
        // = -2.
        size_t a = i == 0 ? 0 : i - 1;
        size_t b = i + 1 == keys.size() ? i : i + 1;
        float slope = (keys[b].value - keys[a].value) / (keys[b].time - keys[a].time);
        keys[i].inTangent = keys[i].outTangent = slope;
    }
    return engine::AnimationCurve(std::move(keys));
}

void ReadNoise(const json& v, NoiseData& n) {
    Reader r(v, "noiseData");
    r.Number("noiseScale", n.noiseScale);
    r.Number("octaves", n.octaves);
    r.Number("persistance", n.persistance);
    r.Number("lacunarity", n.lacunarity);
    r.Vec2("offset", n.offset);
    r.Finish();
}

void ReadTerrain(const json& v, TerrainData& t) {
    Reader r(v, "terrainData");
    r.Number("pathSegments", t.pathSegments);
    r.Number("uniformScale", t.uniformScale);
    r.Number("maxViewDst", t.maxViewDst);
    r.Number("fogEnd", t.fogEnd);
    r.Bool("useFlatShading", t.useFlatShading);
    r.Number("terraceHeight", t.terraceHeight);
    r.Number("meshHeightMultiplier", t.meshHeightMultiplier);
    if (r.Has("meshHeightCurve")) t.meshHeightCurve = ReadCurve(r.At("meshHeightCurve"), r.Path("meshHeightCurve"));
    r.Number("mapChunkSize", t.mapChunkSize);
    r.Finish();
}

// The bands go to the caller rather than into `t`, because they belong to the terrain material,
// which ReadWorld builds once the terrain's height range is known.
void ReadTexture(const json& v, TextureData& t, engine::HeightBands& bands, glm::vec3& lowColor) {
    Reader r(v, "textureData");
    r.Color("skyColor", t.skyColor);
    r.Number("fogFadeIn", t.fogFadeIn);
    r.Color("roadColor", t.roadColor);
    r.Color("rimColor", t.rimColor);
    r.Color("obstacleColor", t.obstacleColor);
    if (r.Has("bands")) {
        const json& list = r.At("bands");
        std::string path = r.Path("bands");
        if (!list.is_array() || list.empty()) throw DataFault{path, "must be a list of colour bands"};
        if (list.size() > size_t(engine::HeightBands::kMaxBands))
            throw DataFault{path, fmt::format("has more than {} bands", engine::HeightBands::kMaxBands)};
        for (size_t i = 0; i < list.size(); ++i) {
            Reader b(list[i], fmt::format("{}.{}", path, i));
            glm::vec3 color{0.5f};
            float start = 0.0f, blend = 0.0f;
            // The colour is the one required field of a band; without this test a band lacking it
            // would silently become mid grey. `start` and `blend` fall back to 0.
            if (!b.Has("color")) throw DataFault{b.Path("color"), "is missing"};
            b.Color("color", color);
            b.Number("start", start);
            b.Number("blend", blend);
            b.Finish();
            // The three lists run in parallel: index i in each describes the same band, so they
            // must grow together.
            bands.colors.push_back(color);
            bands.startHeights.push_back(start);
            bands.blends.push_back(blend);
        }
        lowColor = bands.colors.front();
    }
    r.Finish();
}

// Lists and probability tables are taken as written. Whether each table fits its list is settled
// in Validate, when both have been read whatever their order in the file.
void ReadVegetation(const json& v, VegetationData& d) {
    Reader r(v, "vegetationData");
    r.Plants("twoSortVegetation", d.twoSortVegetation);
    r.Number("firstSortProbability", d.firstSortProbability);
    r.Plants("multiSortVegetation", d.multiSortVegetation);
    r.Floats("multiAddedProbabilities", d.multiAddedProbabilities);
    r.Floats("floorBasedStartHeights", d.floorBasedStartHeights);
    r.Plants("floorBasedVegetationFirst", d.floorBasedVegetationFirst);
    r.Floats("floorAddedProbabilitiesFirst", d.floorAddedProbabilitiesFirst);
    r.Plants("floorBasedVegetationSecond", d.floorBasedVegetationSecond);
    r.Floats("floorAddedProbabilitiesSecond", d.floorAddedProbabilitiesSecond);
    r.Plants("floorBasedVegetationThird", d.floorBasedVegetationThird);
    r.Floats("floorAddedProbabilitiesThird", d.floorAddedProbabilitiesThird);
    r.Number("radius", d.radius);
    r.Finish();
}

// Fields that are absent keep the defaults of PlantDef. Empty or repeated names, unknown shapes
// and bad sizes get through here and are refused by Validate.
void ReadPlants(const json& v, std::vector<PlantDef>& plants) {
    if (!v.is_array()) throw DataFault{"plants", "must be a list of plants"};
    for (size_t i = 0; i < v.size(); ++i) {
        Reader r(v[i], fmt::format("plants.{}", i));
        PlantDef p;
        r.Text("name", p.name);
        r.Text("shape", p.shape);
        r.Color("primaryColor", p.primaryColor);
        r.Color("secondaryColor", p.secondaryColor);
        r.Number("size", p.size);
        r.Number("heightOffset", p.heightOffset);
        r.Bool("glow", p.glow);
        r.Finish();
        plants.push_back(std::move(p));
    }
}

Data ReadWorld(const json& v) {
    Data w;
    Reader r(v, "");
    r.Text("displayedName", w.displayedName);
    r.Bool("fullFoV", w.fullFoV);
    r.Number("cost", w.cost);
    // The file holds the currency as a number. It is cast without a range check; Validate casts it
    // back and refuses what is out of range.
    int currency = 0;
    r.Number("currency", currency);
    w.currency = static_cast<Currency>(currency);
    if (r.Has("noiseData")) ReadNoise(r.At("noiseData"), w.noiseData);
    if (r.Has("terrainData")) ReadTerrain(r.At("terrainData"), w.terrainData);
    engine::HeightBands bands;
    // A world without bands gets this mid grey as its terrain colour.
    glm::vec3 lowColor{0.5f};
    if (r.Has("textureData")) ReadTexture(r.At("textureData"), w.textureData, bands, lowColor);
    if (r.Has("plants")) ReadPlants(r.At("plants"), w.plants);
    if (r.Has("vegetationData")) ReadVegetation(r.At("vegetationData"), w.vegetationData);
    r.Finish();

    // The stored record is what an edit would have saved.
    w.noiseData.OnValidate();

    auto material = engine::Material::Create(w.displayedName + " terrain");
    // The colour multiplies the bands' own: banded terrain keeps white so that every band
    // shows as authored (the lowest band's colour here darkened every band by it).
    material->heightBanded = !bands.colors.empty();
    material->color = material->heightBanded ? glm::vec4(1.0f) : glm::vec4(lowColor, 1.0f);
    // The height range is computed from the terrain record, so terrainData must have been read by
    // now.
    bands.minHeight = w.terrainData.minHeight();
    bands.maxHeight = w.terrainData.maxHeight();
    // The move empties `bands`, so heightBanded and the height range have to be set before it.
    material->bands = std::move(bands);
    w.textureData.terrainMaterial = std::move(material);
    return w;
}

// Equal neighbours pass, and so do empty and one-element lists: {0.2, 0.2, 0.9} is ascending,
// {0.2, 0.1} is not.
bool Ascending(const std::vector<float>& v) {
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] < v[i - 1]) return false;
    return true;
}

// A probability table for a template list: at least as long, ascending.
std::string CheckTable(const std::vector<PlantRef>& plants, const std::vector<float>& table,
                       const char* tableName) {
    // Spare entries at the end are allowed but must still ascend, as the order test covers the
    // whole table. An empty plant list passes with an empty table. An empty result means no fault.
    if (table.size() < plants.size())
        return fmt::format("vegetationData.{}: has {} entries for {} templates", tableName, table.size(),
                           plants.size());
    if (!Ascending(table)) return fmt::format("vegetationData.{}: must be ascending", tableName);
    return {};
}

}  // namespace

// Stops at the first broken rule and leaves `out` alone when the world passes. Parse splits the
// message at the first ": ", so the field part must never contain that pair; a plant name quoted
// in the reason may.
bool WorldCatalog::Validate(const Data& w, std::string& out) {
    const NoiseData& n = w.noiseData;
    const TerrainData& t = w.terrainData;
    const VegetationData& v = w.vegetationData;
    auto fail = [&](std::string why) {
        out = std::move(why);
        return false;
    };
    if (w.displayedName.empty()) return fail("displayedName: must not be empty");
    if (w.cost < 0) return fail(fmt::format("cost: must not be negative (is {})", w.cost));
    // Currency::ad serves as the upper bound, so a currency added after it would be refused until
    // this test is changed.
    if (const int currency = static_cast<int>(w.currency); currency < 0 || currency > static_cast<int>(Currency::ad))
        return fail(fmt::format("currency: must be 0 (coins), 1 (gems) or 2 (advertisement) (is {})", currency));
    if (n.octaves < 1) return fail(fmt::format("noiseData.octaves: must be at least 1 (is {})", n.octaves));
    if (t.mapChunkSize < 2)
        return fail(fmt::format("terrainData.mapChunkSize: must be at least 2 (is {})", t.mapChunkSize));
    // Written as a negated "greater than" so that a NaN fails as well.
    if (!(t.uniformScale > 0.0f))
        return fail(fmt::format("terrainData.uniformScale: must be greater than 0 (is {})", t.uniformScale));
    if (t.meshHeightCurve.Length() == 0) return fail("terrainData.meshHeightCurve: is missing");
    if (t.terraceHeight < 0.0f)
        return fail(fmt::format("terrainData.terraceHeight: must not be negative (is {})", t.terraceHeight));
    const TextureData& paint = w.textureData;
    // The distance is taken between RGB values in 0..1, where black and pure red are 1.0 apart. A
    // world that sets no colours has its defaults tested here too.
    for (auto [other, name] : {std::pair{paint.roadColor, "roadColor"}, std::pair{paint.rimColor, "rimColor"}})
        if (glm::distance(paint.obstacleColor, other) < TextureData::kMinObstacleContrast)
            return fail(fmt::format("textureData.obstacleColor: too close to {} to stand out on the road", name));
    // A record that was not built by ReadWorld may have no material; the band test is then
    // skipped.
    const auto& material = w.textureData.terrainMaterial;
    if (material && !Ascending(material->bands.startHeights))
        return fail("textureData.bands: start heights must be ascending");

    std::string why;
    // Each step assigns `why` and the chain ends at the first non-empty one, so `why` still holds
    // the first fault when it is returned.
    if (!(why = CheckTable(v.multiSortVegetation, v.multiAddedProbabilities, "multiAddedProbabilities")).empty() ||
        !(why = CheckTable(v.floorBasedVegetationFirst, v.floorAddedProbabilitiesFirst, "floorAddedProbabilitiesFirst")).empty() ||
        !(why = CheckTable(v.floorBasedVegetationSecond, v.floorAddedProbabilitiesSecond, "floorAddedProbabilitiesSecond")).empty() ||
        !(why = CheckTable(v.floorBasedVegetationThird, v.floorAddedProbabilitiesThird, "floorAddedProbabilitiesThird")).empty())
        return fail(why);
    if (!Ascending(v.floorBasedStartHeights)) return fail("vegetationData.floorBasedStartHeights: must be ascending");
    // The sampler's grid has cells of radius / √2: a radius of 0 would never end.
    if (!(v.radius > 0.0f)) return fail(fmt::format("vegetationData.radius: must be greater than 0 (is {})", v.radius));

    // Gathers the names while checking the plants. The set must be complete before `known` runs
    // below, since that looks up every reference in it.
    std::set<std::string> names;
    for (size_t i = 0; i < w.plants.size(); ++i) {
        const PlantDef& p = w.plants[i];
        if (p.name.empty()) return fail(fmt::format("plants.{}.name: must not be empty", i));
        // insert reports false in `second` when the name is already in the set, which is how a
        // duplicate shows.
        if (!names.insert(p.name).second) return fail(fmt::format("plants.{}.name: \"{}\" is used twice", i, p.name));
        if (!PlantMeshes::HasShape(p.shape))
            return fail(fmt::format("plants.{}.shape: \"{}\" is not a known shape", i, p.shape));
        if (!(p.size > 0.0f)) return fail(fmt::format("plants.{}.size: must be greater than 0", i));
    }
    // Writes its message to the outer `why` and returns false at the first unknown name. An empty
    // list passes.
    auto known = [&](const std::vector<PlantRef>& list, const char* field) {
        for (const PlantRef& ref : list)
            if (!names.count(ref.kind)) {
                why = fmt::format("vegetationData.{}: \"{}\" is not one of the world's plants", field, ref.kind);
                return false;
            }
        return true;
    };
    if (!known(v.twoSortVegetation, "twoSortVegetation") || !known(v.multiSortVegetation, "multiSortVegetation") ||
        !known(v.floorBasedVegetationFirst, "floorBasedVegetationFirst") ||
        !known(v.floorBasedVegetationSecond, "floorBasedVegetationSecond") ||
        !known(v.floorBasedVegetationThird, "floorBasedVegetationThird"))
        return fail(why);
    return true;
}

// `worlds` is cleared first and assigned only at the very end, so a failure at any point leaves it
// empty.
bool WorldCatalog::Parse(const std::string& text, const std::string& fileName, std::vector<Data>& worlds,
                         std::string& error) {
    worlds.clear();
    // With exceptions turned off, bad syntax comes back as a discarded value instead of a throw.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = fmt::format("{}: is not valid JSON", fileName);
        return false;
    }
    // The order of these tests matters: on this non-const value, [] with a string key throws for
    // an array and inserts a null for an absent key, and no handler is active yet.
    if (!root.is_object() || !root.contains("worlds") || !root["worlds"].is_array() || root["worlds"].empty()) {
        error = fmt::format("{}: must hold a non-empty list \"worlds\"", fileName);
        return false;
    }
    const json& list = root["worlds"];
    std::vector<Data> loaded;
    for (size_t i = 0; i < list.size(); ++i) {
        // The label is built from the raw JSON, so it is ready even if reading the record fails.
        // Worlds count from 0: the third one reads: world 2 "Name".
        std::string label = fmt::format("world {}", i);
        if (list[i].is_object() && list[i].contains("displayedName") && list[i]["displayedName"].is_string())
            label += fmt::format(" \"{}\"", list[i]["displayedName"].get<std::string>());
        try {
            Data w = ReadWorld(list[i]);
            std::string why;
            if (!Validate(w, why)) {
                // Validate tells "FIELD: REASON".
                const size_t colon = why.find(": ");
                // For "cost: must not be negative (is -1)" the field is "cost" and the reason
                // starts two characters after the colon. The throw lands in the handler just
                // below, which adds the label.
                if (colon == std::string::npos) throw DataFault("", why);
                throw DataFault(why.substr(0, colon), why.substr(colon + 2));
            }
            loaded.push_back(std::move(w));
        } catch (DataFault& fault) {
            // The code that throws does not know which world it is reading, so the record is
            // filled in here.
            fault.record = label;
            error = fault.Text(fileName);
            return false;
        } catch (const json::exception& e) {
            error = fmt::format("{}: {}: {}", fileName, label, e.what());
            return false;
        }
    }
    // front() is valid: the list was not empty, and each entry was either added or ended the call.
    if (loaded.front().cost != 0) {
        error = DataFault("cost", "the first world must be free", fmt::format("world 0 \"{}\"", loaded.front().displayedName))
                    .Text(fileName);
        return false;
    }
    worlds = std::move(loaded);
    return true;
}

bool WorldCatalog::Load(const std::string& path, std::vector<Data>& worlds, std::string& error) {
    // Cleared here as well, because a file that cannot be opened returns before Parse is reached.
    worlds.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot be read", path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, worlds, error);
}

}  // namespace game
