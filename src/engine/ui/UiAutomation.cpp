#include "engine/ui/UiAutomation.h"

#include <fmt/format.h>
#include <sstream>
#include <vector>

#include "engine/app/Automation.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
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

}  // namespace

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
}

}  // namespace engine
