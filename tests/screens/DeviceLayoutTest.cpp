// The notched phones' layout: the options and ball skin buttons move down and left and the
// song progress bar shrinks, once, at the screens' start; any other model keeps the layout.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/RectTransform.h"
#include "game/core/Menu.h"
#include "game/ui/ButtonField.h"
#include "ui/UiFixture.h"

namespace {

class DeviceLayoutTest : public UiTest {
protected:
    void TearDown() override {
        game::Menu::deviceModel = nullptr;
        game::Menu::openWorldWithoutMenus = true;
        UiTest::TearDown();
    }
    // The screens with the two buttons where the scene puts them and a progress bar at scale 1,
    // started on this device model.
    game::Menu* StartOn(const std::string& model) {
        game::Menu::deviceModel = [model] { return model; };
        game::Menu::openWorldWithoutMenus = false;  // no game here to open a world screen for
        options = Box("OptionsButton", root(), {-110, -110}, {150, 150});
        balls = Box("BallsButton", root(), {-110, -290}, {150, 150});
        bar = Box("ProgressBar", root(), {0, 80}, {900, 40});
        auto* menu = canvas->AddComponent<game::Menu>();
        menu->optionsButtonBF = options->gameObject()->AddComponent<game::ButtonField>();
        menu->ballsButton = balls->gameObject()->AddComponent<game::ButtonField>();
        menu->progressBarParent = bar->gameObject();
        menu->StartMe();
        return menu;
    }
    engine::RectTransform* options = nullptr;
    engine::RectTransform* balls = nullptr;
    engine::RectTransform* bar = nullptr;
};

}  // namespace

TEST_F(DeviceLayoutTest, NotchedModelsMoveTheButtonsAndShrinkTheBar) {
    struct Case {
        const char* model;
        bool notched;
    } cases[] = {
        {"iPhone10,3", true},  {"iPhone10,6", true},  {"iPhone11,8", true},  {"iPhone11,2", true},
        {"iPhone11,4", true},  {"iPhone11,6", true},  {"iPhone12,1", true},  {"iPhone12,3", true},
        {"iPhone12,5", true},  {"iPhone10,1", false}, {"iPhone12,8", false}, {"iphone11,2", false},
        {"iPhone11,2 ", false}, {"Desktop", false},   {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("model \"") + c.model + "\"");
        TearDown();
        SetUp();
        StartOn(c.model);
        const glm::vec2 optionsAt = c.notched ? glm::vec2(-94, -80) : glm::vec2(-110, -110);
        const glm::vec2 ballsAt = c.notched ? glm::vec2(-94, -200) : glm::vec2(-110, -290);
        EXPECT_EQ(options->anchoredPosition(), optionsAt);
        EXPECT_EQ(balls->anchoredPosition(), ballsAt);
        EXPECT_EQ(bar->localScale(), glm::vec3(c.notched ? 0.84f : 1.0f));
        // The sizes stay as the scene made them.
        EXPECT_EQ(options->sizeDelta(), glm::vec2(150, 150));
        EXPECT_EQ(balls->sizeDelta(), glm::vec2(150, 150));
    }
}

TEST_F(DeviceLayoutTest, TheLayoutIsAppliedOnceAtStart) {
    game::Menu* menu = StartOn("iPhone11,2");
    Frames(3);  // the screens' own start finds them started and leaves the layout alone
    options->SetAnchoredPosition({-300, -300});
    bar->SetLocalScale(glm::vec3(1.0f));
    Frames(3);
    EXPECT_EQ(options->anchoredPosition(), glm::vec2(-300, -300));
    EXPECT_EQ(bar->localScale(), glm::vec3(1.0f));
    EXPECT_EQ(menu, game::Menu::instance);
}
