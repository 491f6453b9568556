/*
 * Turns the live canvases into one flat list of quads each frame and answers which graphics lie
 * under a screen point. Both jobs take the same sorted canvas list, fit each canvas to the screen
 * and walk its objects parent before child, so list order is paint order and the hit test only has
 * to reverse its hits. The frame loop drives it: input at the frame's start, the draw list at
 * render. The canvas list and draw list are shared statics, so a returned reference shows new
 * contents after the next rebuild.
 */
#include "engine/render/Renderer.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Subsystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Monkey.h"
#include "engine/ui/UiAutomation.h"

namespace engine {
namespace {

struct State {
    UiDrawList list;
    std::vector<Canvas*> canvases;  // this frame's drawn ones, in order
    std::vector<UiRect> clipStack;
};
State& S() {
    static State s;
    return s;
}

// Every existing canvas. Never freed: canvases of static scenes untrack during exit.
std::vector<Canvas*>& Known() {
    static auto* known = new std::vector<Canvas*>();
    return *known;
}

// Draw order: ascending sorting order, ties in the order the scene lists components
// (execution order, then creation).
bool DrawnBefore(const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    const int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
    return oa != ob ? oa < ob : a->serial < b->serial;
}

// A canvas that is drawn: a live scene component (not a template's, not destroyed), active
// and enabled, at the root of its tree.
bool Drawn(const Canvas* c) {
    const GameObject* go = c->gameObject();
    return go && c->serial != 0 && !go->IsTemplate() && c->isActiveAndEnabled() && !c->transform()->parent();
}

class UiSubsystem : public Subsystem {
public:
    void BeginFrame() override { EventSystem::ProcessInput(); }
    // Builds this frame's list and hands it to the renderer, which draws right after.
    void Render() override {
        const UiDrawList& list = UiSystem::BuildDrawList();
        // Before the renderer is initialised the list is still built, but nothing receives it.
        if (Renderer::Get().IsInitialised()) Renderer::Get().ui() = list;
    }
};
UiSubsystem subsystem;

UiRect Intersect(const UiRect& a, const UiRect& b) {
    UiRect r{glm::max(a.min, b.min), glm::min(a.max, b.max)};
    // Rectangles that do not overlap would end with max below min; raising max leaves an empty
    // rectangle instead of an inverted one. For x ranges 0..10 and 20..30, min is 20 and max 10,
    // so max becomes 20.
    r.max = glm::max(r.max, r.min);
    return r;
}

Mask* ActiveMask(const GameObject* go) {
    Mask* m = go->GetComponent<Mask>();
    return m && m->enabled() ? m : nullptr;
}

// `clip` is an index into `list.clips`, or -1 for no clipping, and `alpha` is the product of the
// enabled groups above. Both are passed by value, so a change reaches this object and its
// descendants but not its siblings.
void DrawTree(GameObject* go, int clip, float alpha, UiDrawList& list) {
    if (!go->activeInHierarchy()) return;
    if (const CanvasGroup* group = go->GetComponent<CanvasGroup>(); group && group->enabled())
        alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
    Mask* mask = ActiveMask(go);
    for (const auto& c : go->Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled() || g->IsRemoved()) continue;
        // A mask with its graphic hidden draws nothing itself, yet it still clips its children
        // below.
        if (mask && !mask->showMaskGraphic) continue;
        // Populate appends, so the quads from `first` on belong to this graphic and are faded
        // exactly once. A group at 0.5 inside another at 0.5 gives 0.25.
        const size_t first = list.quads.size();
        g->Populate(list, clip);
        if (alpha < 1.0f)
            for (size_t i = first; i < list.quads.size(); ++i) list.quads[i].color.a *= alpha;
    }
    // The mask's own graphic was drawn with the outer clip; the narrower one applies to the
    // children only.
    int inner = clip;
    if (mask) {
        auto* rt = dynamic_cast<RectTransform*>(go->transform());
        if (rt) {
            UiRect r = rt->ScreenRect();
            if (clip >= 0) {
                const glm::vec4& p = list.clips[static_cast<size_t>(clip)];
                // The parent's entry already holds the overlap of all masks above it, so one
                // intersection is enough for any depth of nesting.
                r = Intersect(r, {{p.x, p.y}, {p.z, p.w}});
            }
            list.clips.emplace_back(r.min.x, r.min.y, r.max.x, r.max.y);
            inner = static_cast<int>(list.clips.size()) - 1;
        }
    }
    for (Transform* child : go->transform()->Children()) DrawTree(child->gameObject(), inner, alpha, list);
}

// Mirrors DrawTree's order and masks. `clipped` means that the point lies outside a mask further
// up; it stays true down the branch, so nothing below is hit. A group's alpha is not consulted:
// only `blocksRaycasts` takes its subtree out of the test.
void HitTree(GameObject* go, glm::vec2 p, bool clipped, std::vector<Graphic*>& out) {
    if (!go->activeInHierarchy()) return;
    if (const CanvasGroup* group = go->GetComponent<CanvasGroup>(); group && group->enabled() && !group->blocksRaycasts) return;
    if (!clipped) {
        for (const auto& c : go->Components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (g && g->enabled() && !g->IsRemoved() && g->raycastTarget && g->HitTest(p)) out.push_back(g);
        }
    }
    bool inner = clipped;
    if (ActiveMask(go))
        if (auto* rt = dynamic_cast<RectTransform*>(go->transform()); rt && !rt->ScreenRect().Contains(p)) inner = true;
    for (Transform* child : go->transform()->Children()) HitTree(child->gameObject(), p, inner, out);
}

}  // namespace

void UiSystem::Install() {
    // Removing first lets Install run again without leaving the subsystem in the loop twice.
    FrameLoop::Remove(&subsystem);
    FrameLoop::Add(&subsystem);
    if (FrameLoop::Has(&Renderer::Get())) {  // the renderer draws after the UI built its list
        FrameLoop::Remove(&Renderer::Get());
        FrameLoop::Add(&Renderer::Get());
    }
    UiAutomation::Register();
    Monkey::Register();
}

void UiSystem::Track(Canvas* canvas) { Known().push_back(canvas); }

void UiSystem::Untrack(Canvas* canvas) {
    auto& known = Known();
    known.erase(std::remove(known.begin(), known.end(), canvas), known.end());
    // The last drawn list holds raw pointers as well, so a freed canvas must leave both lists. No
    // canvas may be freed while a caller loops over the result of Canvases().
    auto& drawn = S().canvases;
    drawn.erase(std::remove(drawn.begin(), drawn.end(), canvas), drawn.end());
}

// Picked from the few canvases that exist, not from every component of the scene: sorting
// order, activity and parent may all change between two frames.
const std::vector<Canvas*>& UiSystem::Canvases() {
    // One shared vector is refilled on each call, so calling this again inside a loop over its
    // result would break that loop.
    auto& v = S().canvases;
    v.clear();
    for (Canvas* c : Known())
        if (Drawn(c)) v.push_back(c);
    std::sort(v.begin(), v.end(), DrawnBefore);
    return v;
}

const UiDrawList& UiSystem::BuildDrawList() {
    UiDrawList& list = S().list;
    list.Clear();
    for (Canvas* canvas : Canvases()) {
        canvas->FitToScreen();
        DrawTree(canvas->gameObject(), -1, 1.0f, list);
    }
    // Read after the walk, so the list carries the atlas as it stands once all graphics have added
    // their quads.
    UiAtlas& atlas = UiAtlas::Get();
    list.atlasPixels = &atlas.Pixels();
    list.atlasWidth = atlas.Width();
    list.atlasHeight = atlas.Height();
    list.atlasVersion = atlas.Version();
    list.atlasDistanceRange = UiAtlas::distanceRange;
    return list;
}

const UiDrawList& UiSystem::DrawList() { return S().list; }

void UiSystem::Raycast(glm::vec2 p, std::vector<Graphic*>& out) {
    out.clear();
    for (Canvas* canvas : Canvases()) {
        canvas->FitToScreen();
        HitTree(canvas->gameObject(), p, false, out);
    }
    std::reverse(out.begin(), out.end());
}

GameObject* UiSystem::RaycastTop(glm::vec2 p) {
    static thread_local std::vector<Graphic*> hits;
    Raycast(p, hits);
    return hits.empty() ? nullptr : hits.front()->gameObject();
}

// The known canvases stay listed, because they still exist and untrack themselves when freed.
void UiSystem::Reset() {
    S().list.Clear();
    S().canvases.clear();
    EventSystem::Reset();
}

}  // namespace engine
