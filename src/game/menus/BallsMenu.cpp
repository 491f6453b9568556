/*
 * Prices the ball skins, arranges them for the screen's shape and dresses the player's ball in the
 * current one. Start gathers the ball fields before the base class starts, because CreateItems
 * takes save ids from them. ApplyItem and OnScreenResized both finish by placing the selector,
 * since either the current item or the cells may have moved.
 */
#include "game/menus/BallsMenu.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/PlayerShadow.h"

namespace game {

// Item 4 costs 40 coins, item 9 costs 200 coins and item 10 costs 50 gems.
void BallsMenu::PriceOf(int i, int& cost, Currency& currency) {
    currency = i >= 10 ? Currency::gems : Currency::coins;
    cost = i == 0 ? 0 : i <= 4 ? 40 : i <= 9 ? 200 : 50;
}

void BallsMenu::Start() {
    instance = this;
    std::vector<BallField*> found;
    gameObject()->GetComponentsInChildren(found, true);
    ballFields.assign(found.begin(), found.end());
    ItemMenu::Start();
    DoCosts();
    DoBFs();
    OnScreenResized();
    gameObject()->SetActive(false);
}

void BallsMenu::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void BallsMenu::CreateItems() {
    allItems.clear();
    for (int i = 0; i < itemCount; ++i) {
        Item item;
        PriceOf(i, item.cost, item.currency);
        // Falls back to the index when the grid has no field for this item.
        item.saveID = i < static_cast<int>(ballFields.size()) && ballFields[static_cast<size_t>(i)] ? ballFields[static_cast<size_t>(i)]->saveID : i;
        allItems.push_back(item);
    }
}

void BallsMenu::ApplyItem() {
    BallField* f = currItem < static_cast<int>(ballFields.size()) ? ballFields[static_cast<size_t>(currItem)].Get() : nullptr;
    engine::MeshRenderer* ball = playerShadow.Get();
    // Without a linked ball, the renderer is looked up on the player's shadow object.
    if (!ball && Player::instance && Player::instance->shadow) ball = Player::instance->shadow->gameObject()->GetComponent<engine::MeshRenderer>();
    if (f && ball) {
        if (f->meshRenderer) ball->SetMaterial(f->meshRenderer->sharedMaterial);
        if (auto* filter = ball->gameObject()->GetComponent<engine::MeshFilter>(); filter && f->meshFilter)
            filter->sharedMesh = f->meshFilter->sharedMesh;
        // The skin's own rotation is taken off the base 90 degrees: Ocean's 90 leaves 0, Candy's
        // 45 leaves 45.
        ball->transform()->SetLocalEulerAngles({90.0f - f->ballXRotation, 90.0f, 90.0f});
    }
    PlaceSelector();
    // The panel stays open for the first apply and for one that follows a purchase; clearing both
    // flags lets the next choice close it.
    if (RunScreens* s = screens.Get(); s && !firstTime && !justPurchased) s->CloseCharactersPanel();
    justPurchased = false;
    firstTime = false;
}

void BallsMenu::PlaceSelector() {
    BallField* f = currItem < static_cast<int>(ballFields.size()) ? ballFields[static_cast<size_t>(currItem)].Get() : nullptr;
    // Works in local positions, so the selector lines up only if it shares the cells' parent.
    if (engine::Transform* s = selector.Get(); s && f) s->SetLocalPosition(f->transform()->localPosition() - selectorOffset);
}

void BallsMenu::OnScreenResized() {
    const float a = static_cast<float>(engine::Screen::height) / static_cast<float>(engine::Screen::width);
    engine::Transform* scaler = ballScaler.Get();
    if (a < 1.9f) {
        for (int i = 0; i < static_cast<int>(ballFields.size()) && i < itemCount; ++i) {
            // Three to a row: item 7 is row 2, column 1, at (0, 120).
            const int r = i / 3, c = i % 3;
            if (BallField* f = ballFields[static_cast<size_t>(i)].Get())
                f->transform()->SetLocalPosition({240.0f * static_cast<float>(c) - 240.0f, 600.0f - 240.0f * static_cast<float>(r), 0});
        }
        if (scaler) {
            // On a tablet's short screen the panel itself is already shrunk to fit; the grid
            // then fills the panel as on a phone instead of shrinking a second time.
            float k = a / 1.82f;
            const float panel = transform()->localScale().x;
            // Dividing by the panel's scale undoes its shrinking, capped at full size: a 4:3
            // screen gives k = 0.73, and a panel at 0.8 raises that to about 0.92. The panel must
            // therefore be scaled before this runs.
            if (a < tabletRatio && panel > 0.0f && panel < 1.0f) k = std::min(k / panel, 1.0f);
            scaler->SetLocalPosition({0, -180.0f * a / 1.82f, 0});
            scaler->SetLocalScale(glm::vec3(k));
        }
    } else if (scaler) {
        // Tall screens keep the cells' positions and only scale and shift the grid; a ratio of 2.1
        // is full size.
        scaler->SetLocalScale(glm::vec3(a / 2.1f));
        scaler->SetLocalPosition({0, -70.0f * a / 1.8f, 0});
    }
    PlaceSelector();
}

void BallsMenu::Reflect(engine::Reflector& r) {
    ItemMenu::Reflect(r);
    r.Ref("ballFields", ballFields);
    r.Ref("selector", selector);
    r.Field("gridScale", ballScaler ? ballScaler->localScale().x : 0.0f);
}

}  // namespace game
