// The one way the game reads its JSON data files: a reader takes the fields of one object by
// name and throws a DataFault naming the field and why; the file's reader catches it once,
// adds the record, and tells it as "FILE: RECORD: field "FIELD": REASON". Header only, as
// tests and fuzzers build the readers from their sources.
#pragma once
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace game {

struct DataFault {
    DataFault(std::string field, std::string reason, std::string record = {})
        : field(std::move(field)), reason(std::move(reason)), record(std::move(record)) {}

    std::string field;  // the path of the field in its record ("noiseData.octaves"); empty: the record itself
    std::string reason;
    std::string record;  // "world 2 \"Hills\"", "pattern \"drums\"", "top level"

    std::string Text(const std::string& file) const;
};

// Reads the fields of one JSON object by name, remembering which were used so that a misspelt
// field is reported instead of silently keeping its default.
class JsonReader {
public:
    // `prefix`: the path of this object within its record ("" for the record itself).
    JsonReader(const nlohmann::json& object, std::string prefix);

    std::string Path(const char* key) const { return prefix.empty() ? key : prefix + "." + key; }
    [[noreturn]] void Fail(const char* key, std::string reason) const { throw DataFault(Path(key), std::move(reason)); }
    bool Has(const char* key) {
        used.insert(key);
        return obj.contains(key);
    }
    const nlohmann::json& At(const char* key) { return obj.at(key); }

    template <class T>
    void Number(const char* key, T& out) {
        if (!Has(key)) return;
        const nlohmann::json& v = obj.at(key);
        if constexpr (std::is_integral_v<T>) {
            if (!v.is_number_integer()) Fail(key, "must be a whole number");
        } else {
            if (!v.is_number()) Fail(key, "must be a number");
            if (!Finite(v)) Fail(key, "must be finite");
        }
        out = v.get<T>();
    }
    // A field that must be there: a number (a whole one when T is integral) within [lo, hi].
    template <class T>
    void Within(const char* key, T& out, double lo, double hi) {
        if (!Has(key)) Fail(key, "is missing");
        const nlohmann::json& v = obj.at(key);
        if constexpr (std::is_integral_v<T>) {
            if (!v.is_number_integer()) Fail(key, "must be a whole number");
        } else {
            if (!v.is_number()) Fail(key, "must be a number");
        }
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi) Fail(key, v.dump() + " is out of range (" + Short(lo) + " … " + Short(hi) + ")");
        out = static_cast<T>(d);
    }
    void Bool(const char* key, bool& out);
    void Text(const char* key, std::string& out);
    void Vec2(const char* key, glm::vec2& out);
    void Floats(const char* key, std::vector<float>& out);
    // Every field of the object must have been read.
    void Finish() const;

private:
    static bool Finite(const nlohmann::json& v);
    static std::string Short(double v);

    const nlohmann::json& obj;
    std::string prefix;
    std::set<std::string> used;
};

inline std::string DataFault::Text(const std::string& file) const {
    std::string text = file;
    if (!record.empty()) text += ": " + record;
    if (!field.empty()) text += ": field \"" + field + "\"";
    return text + ": " + reason;
}

inline JsonReader::JsonReader(const nlohmann::json& object, std::string path) : obj(object), prefix(std::move(path)) {
    if (!obj.is_object()) throw DataFault(prefix, "must be an object");
}

inline bool JsonReader::Finite(const nlohmann::json& v) { return std::isfinite(v.get<double>()); }

// A bound as people write it: 0.5, 300, 1e+06.
inline std::string JsonReader::Short(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

inline void JsonReader::Bool(const char* key, bool& out) {
    if (!Has(key)) return;
    if (!obj.at(key).is_boolean()) Fail(key, "must be true or false");
    out = obj.at(key).get<bool>();
}

inline void JsonReader::Text(const char* key, std::string& out) {
    if (!Has(key)) return;
    if (!obj.at(key).is_string()) Fail(key, "must be a text");
    out = obj.at(key).get<std::string>();
}

inline void JsonReader::Vec2(const char* key, glm::vec2& out) {
    if (!Has(key)) return;
    const nlohmann::json& v = obj.at(key);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) Fail(key, "must be two numbers [x, y]");
    out = {v[0].get<float>(), v[1].get<float>()};
}

inline void JsonReader::Floats(const char* key, std::vector<float>& out) {
    if (!Has(key)) return;
    const nlohmann::json& v = obj.at(key);
    if (!v.is_array()) Fail(key, "must be a list of numbers");
    out.clear();
    for (const nlohmann::json& e : v) {
        if (!e.is_number()) Fail(key, "must be a list of numbers");
        out.push_back(e.get<float>());
    }
}

inline void JsonReader::Finish() const {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!used.count(it.key())) throw DataFault(Path(it.key().c_str()), "is not a known field");
}

}  // namespace game
