// Field reflection for state dumps: a component lists its fields by name, and the
// automation driver reads them as JSON (`Mess.isPlaying`, `Menu.restartBFs.0`).
#pragma once
#include <array>
#include <map>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace engine {

inline nlohmann::json ToJson(bool v) { return v; }
inline nlohmann::json ToJson(const std::string& v) { return v; }
inline nlohmann::json ToJson(const char* v) { return v ? nlohmann::json(v) : nlohmann::json(); }
inline nlohmann::json ToJson(glm::vec2 v) { return {v.x, v.y}; }
inline nlohmann::json ToJson(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline nlohmann::json ToJson(glm::vec4 v) { return {v.x, v.y, v.z, v.w}; }
inline nlohmann::json ToJson(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
nlohmann::json ToJson(T v) {
    return v;
}
template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
nlohmann::json ToJson(T v) {
    return static_cast<std::underlying_type_t<T>>(v);
}
// A reference reads as the name of its object, or null once it is gone.
template <class T>
nlohmann::json ToJson(const Handle<T>& h) {
    T* t = h.Get();
    if (!t) return nullptr;
    if constexpr (std::is_base_of_v<GameObject, T>) return t->name;
    else return t->gameObject() ? nlohmann::json(t->gameObject()->name) : nlohmann::json();
}
template <class T>
nlohmann::json ToJson(const std::vector<T>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(ToJson(e));
    return a;
}
template <class T, size_t N>
nlohmann::json ToJson(const std::array<T, N>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(ToJson(e));
    return a;
}

class Reflector {
public:
    template <class T>
    void Field(const char* name, const T& value) {
        out[name] = ToJson(value);
    }
    // Fields that can be clicked or followed by scripts as references (`Menu.continueBF`).
    template <class T>
    void Ref(const char* name, const Handle<T>& h) {
        out[name] = ToJson(h);
        refs[name] = h.id;
    }
    template <class T>
    void Ref(const char* name, const std::vector<Handle<T>>& hs) {
        out[name] = ToJson(hs);
        std::vector<ObjectId> ids;
        for (const auto& h : hs) ids.push_back(h.id);
        refLists[name] = std::move(ids);
    }
    nlohmann::json out = nlohmann::json::object();
    std::map<std::string, ObjectId> refs;
    std::map<std::string, std::vector<ObjectId>> refLists;
};

}  // namespace engine
