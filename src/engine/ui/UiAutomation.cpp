#include "engine/ui/UiAutomation.h"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/app/Automation.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// The click command presses with a finger of its own, so a pointer that is already down (the
// mouse, a held `down`, the autoplay bot's drag) neither swallows the press nor is released by it.
constexpr long long clickSource = -2;
glm::vec2 clickCentre{0.0f};

GameObject* ObjectOf(ObjectId id) {
    Object* o = Object::Find(id);
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    return nullptr;
}

IClickable* ClickableOn(GameObject* go) {
    for (const auto& c : go->Components())
        if (auto* k = dynamic_cast<IClickable*>(c.get()); k && !c->IsRemoved()) return k;
    return nullptr;
}

// Depth first, this object first; inactive objects are searched too so the error can say so.
GameObject* FindClickableBelow(GameObject* go) {
    if (ClickableOn(go)) return go;
    for (Transform* t : go->transform()->Children())
        if (GameObject* found = FindClickableBelow(t->gameObject())) return found;
    return nullptr;
}

// Where a world object's renderers (its own and those below) stand in the main camera's
// picture, in pixels from the bottom left; false when nothing is drawn or there is no camera.
bool ProjectRenderers(GameObject* go, glm::vec2& lo, glm::vec2& hi, float& depth) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    std::vector<MeshRenderer*> renderers;
    go->GetComponentsInChildren(renderers);
    bool any = false;
    depth = 0.0f;
    for (MeshRenderer* r : renderers) {
        if (!r->enabled() || !r->mesh()) continue;
        Bounds b = r->bounds();
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 p = b.center + b.extents * glm::vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
            glm::vec3 s = cam->WorldToScreenPoint(p);
            if (s.z <= 0.0f) return false;  // behind the camera: no sensible box
            glm::vec2 q(s);
            lo = any ? glm::min(lo, q) : q;
            hi = any ? glm::max(hi, q) : q;
            depth = any ? std::min(depth, s.z) : s.z;
            any = true;
        }
    }
    return any;
}

}  // namespace

nlohmann::json UiAutomation::Locate(const std::string& ref, std::string& error) {
    GameObject* go = ResolveRef(ref, error);
    if (!go) return nullptr;
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    // The script's frame and the scaled and unscaled clocks say when it was written.
    nlohmann::json out{{"ref", ref},
                       {"object", go->name},
                       {"active", go->activeInHierarchy()},
                       {"screen", {Screen::width, Screen::height}},
                       // The game's area in the window (pixels from the top left), for drivers
                       // that press in window pixels: the rects below count from its corner.
                       {"window", {Screen::windowWidth, Screen::windowHeight}},
                       {"area", {Screen::areaX, Screen::windowHeight - Screen::areaY - Screen::height}},
                       {"frame", Automation::FramesSinceStart()},
                       {"time", Time::time},
                       {"unscaledTime", Time::unscaledTime}};
    // A rect in pixels from the top left, as window systems count, and as fractions of the screen.
    auto putRect = [&](glm::vec2 lo, glm::vec2 hi) {
        float left = lo.x, top = h - hi.y, width = hi.x - lo.x, height = hi.y - lo.y;
        out["rect"] = {left, top, width, height};
        out["centre"] = {left + width * 0.5f, top + height * 0.5f};
        out["fraction"] = {(left + width * 0.5f) / w, (top + height * 0.5f) / h};
        out["onScreen"] = hi.x > 0.0f && hi.y > 0.0f && lo.x < w && lo.y < h;
    };
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) {
        out["kind"] = "ui";
        glm::vec3 c[4];
        rt->GetWorldCorners(c);
        putRect(glm::min(glm::vec2(c[0]), glm::vec2(c[2])), glm::max(glm::vec2(c[0]), glm::vec2(c[2])));
        // The topmost element a press at the centre meets, so a driver can tell what covers it.
        if (go->activeInHierarchy()) {
            GameObject* top = UiSystem::RaycastTop(glm::vec2(c[0] + c[2]) * 0.5f);
            out["top"] = top ? top->name : std::string();
        }
        // Whether a press at the centre reaches the button, with the reason when it does not.
        if (FindClickableBelow(go)) {
            ClickTarget t = FindClickTarget(go);
            out["clickable"] = t.error.empty();
            out["why"] = t.error;
        } else {
            out["clickable"] = false;
            out["why"] = fmt::format("{} has no button", go->name);
        }
        return out;
    }
    out["kind"] = "world";
    glm::vec2 lo, hi;
    float depth = 0.0f;
    if (!go->activeInHierarchy() || !ProjectRenderers(go, lo, hi, depth)) {
        out["onScreen"] = false;
        return out;
    }
    putRect(lo, hi);
    out["depth"] = depth;
    return out;
}

GameObject* UiAutomation::ResolveRef(const std::string& ref, std::string& error) {
    std::vector<std::string> parts;
    std::stringstream ss(ref);
    for (std::string p; std::getline(ss, p, '.');) parts.push_back(p);
    if (parts.size() >= 2) {
        if (Component* c = Lifecycle::FindByTypeName(parts[0])) {
            Reflector r;
            c->Reflect(r);
            if (parts.size() == 2) {
                if (auto it = r.refs.find(parts[1]); it != r.refs.end()) {
                    if (GameObject* go = ObjectOf(it->second)) return go;
                    error = fmt::format("{} is null", ref);
                    return nullptr;
                }
            } else if (parts.size() == 3) {
                if (auto it = r.refLists.find(parts[1]); it != r.refLists.end()) {
                    char* end = nullptr;
                    unsigned long i = std::strtoul(parts[2].c_str(), &end, 10);
                    if (end != parts[2].c_str() + parts[2].size() || i >= it->second.size()) {
                        error = fmt::format("{}: index {} outside 0 … {}", ref, parts[2], it->second.size());
                        return nullptr;
                    }
                    if (GameObject* go = ObjectOf(it->second[i])) return go;
                    error = fmt::format("{} is null", ref);
                    return nullptr;
                }
            }
            error = fmt::format("{} has no reference field {}", parts[0], parts[1]);
            return nullptr;
        }
    }
    for (Component* c : Lifecycle::All())
        if (GameObject* go = c->gameObject(); go && !go->IsDestroying() && go->name == ref) return go;
    error = fmt::format("no object or reference \"{}\"", ref);
    return nullptr;
}

ClickTarget UiAutomation::FindClickTarget(GameObject* go) {
    ClickTarget t;
    GameObject* holder = go ? FindClickableBelow(go) : nullptr;
    if (!holder) {
        t.error = fmt::format("{} has no button", go ? go->name : "null");
        return t;
    }
    t.object = holder;
    t.clickable = ClickableOn(holder);
    auto* comp = dynamic_cast<Component*>(t.clickable);
    auto* rt = dynamic_cast<RectTransform*>(holder->transform());
    if (!holder->activeInHierarchy() || (comp && !comp->enabled())) {
        t.error = fmt::format("{} is inactive", holder->name);
        return t;
    }
    if (!t.clickable->IsClickable()) {
        t.error = fmt::format("{} cannot be clicked", holder->name);
        return t;
    }
    if (!rt) {
        t.error = fmt::format("{} is no UI element", holder->name);
        return t;
    }
    glm::vec3 c[4];
    rt->GetWorldCorners(c);
    t.centre = glm::vec2(c[0] + c[2]) * 0.5f;
    if (t.centre.x < 0.0f || t.centre.y < 0.0f || t.centre.x > static_cast<float>(Screen::width) ||
        t.centre.y > static_cast<float>(Screen::height)) {
        t.error = fmt::format("{} is off screen at ({:.0f}, {:.0f})", holder->name, t.centre.x, t.centre.y);
        return t;
    }
    GameObject* hit = UiSystem::RaycastTop(t.centre);
    GameObject* press = EventSystem::FindHandler<IPointerDownHandler>(hit);
    if (!press) press = EventSystem::FindHandler<IPointerClickHandler>(hit);
    if (press != holder) t.error = fmt::format("{} is covered by {}", holder->name, hit ? hit->name : "nothing that takes the press");
    return t;
}

void UiAutomation::Register() {
    Automation::RegisterCommand("click", 1, 1, [](const Automation::Args& args, const CommandContext& ctx) {
        if (ctx.frame == 0) {
            std::string error;
            GameObject* go = ResolveRef(args[0], error);
            if (!go) return CommandResult::Fail(error);
            ClickTarget t = FindClickTarget(go);
            if (!t.error.empty()) return CommandResult::Fail(t.error);
            clickCentre = t.centre;
            Input::PushPointer(clickSource, PointerAction::Down, t.centre);
            return CommandResult::Running();
        }
        Input::PushPointer(clickSource, PointerAction::Up, clickCentre);
        return CommandResult::Done();
    });
    // Written whole under a temporary name and then renamed, so that a driver polling for
    // the file never reads half of it.
    Automation::RegisterCommand("locate", 2, 2, [](const Automation::Args& args, const CommandContext&) {
        std::string error;
        nlohmann::json where = Locate(args[0], error);
        if (where.is_null()) return CommandResult::Fail(error);
        const std::string& path = args[1];
        std::string partial = path + ".partial";
        {
            std::ofstream f(partial);
            if (!(f << where.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n")) return CommandResult::Fail(fmt::format("cannot write {}", path));
        }
        if (std::rename(partial.c_str(), path.c_str()) != 0) {
            std::remove(partial.c_str());
            return CommandResult::Fail(fmt::format("cannot write {}", path));
        }
        return CommandResult::Done();
    });
}

}  // namespace engine
