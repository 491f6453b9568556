// The ball skin shop: fifteen skins in a grid, bought with coins or gems; choosing an owned
// skin dresses the player's ball and closes the panel.
#pragma once
#include <vector>

#include "engine/core/Handle.h"
#include "game/core/Link.h"
#include "game/core/RunScreens.h"
#include "game/menus/BallField.h"
#include "game/menus/ItemMenu.h"

namespace game {

class BallsMenu : public ItemMenuT<BallsMenu> {
    BEATROLL_COMPONENT(BallsMenu)
    static inline BallsMenu* instance = nullptr;
    static constexpr int itemCount = 15;
    // Screens shorter than this (height / width) are tablets: their shop panel is shrunk to fit.
    static constexpr float tabletRatio = 1.5f;
    static constexpr glm::vec3 selectorOffset{0.0f, 70.0f, 130.0f};

    engine::Handle<engine::Transform> ballScaler;
    engine::Handle<engine::MeshRenderer> playerShadow;  // the player's visible ball
    std::vector<engine::Handle<BallField>> ballFields;
    engine::Handle<engine::Transform> selector;
    Link<RunScreens> screens;  // set when the run screens are built

    // The price of item i: 0 for the first, 40 and 200 coins, then 50 gems.
    static void PriceOf(int i, int& cost, Currency& currency);

    BallsMenu() { objectType = "character"; }
    int ExecutionOrder() const override { return -40; }  // the shops start before their panel hides them
    void Start() override;
    void OnDestroy() override;
    void CreateItems() override;
    void ApplyItem() override;
    void OnScreenResized();
    void Reflect(engine::Reflector& r) override;

private:
    void PlaceSelector();
};

}  // namespace game
