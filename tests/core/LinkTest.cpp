// Links between the game's parts: a part reached through its interface reads as null before
// it has published itself and once it is gone, and the scene hands every part of a run to the
// game manager (a part it forgot would silently miss every start and reset).
#include <string>
#include <vector>

#include "core/GameFixture.h"
#include "engine/core/GameObject.h"
#include "game/camera/ThatCam.h"
#include "game/core/Link.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/menus/OptionsMenu.h"
#include "game/track/PathFollow.h"
#include "game/ui/Fireworks.h"
#include "game/ui/WinningTwo.h"
#include "game/world/EndlessTerrain.h"
#include "game/world/VegetationHandler.h"

using namespace gametest;

namespace {

class Gauge {
public:
    virtual ~Gauge() = default;
    virtual bool Published() const = 0;
};

// Publishes itself when it starts, as the game's parts do.
class Shown : public engine::ComponentT<Shown>, public Gauge {
    BEATROLL_COMPONENT(Shown)
    static inline Shown* instance = nullptr;
    void Start() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
    bool Published() const override { return instance == this; }
};

using Links = GameTest;

}  // namespace

TEST_F(Links, LiveOnlyOnceThePartHasPublishedItselfAndNullOnceItIsGone) {
    auto* shown = engine::GameObject::Create("shown")->AddComponent<Shown>();
    const game::Link<Gauge> link = shown;
    EXPECT_EQ(link.Get(), shown);
    EXPECT_EQ(link.Live(), nullptr);  // not started: callers that read the instance see none
    Frames(1);
    EXPECT_EQ(link.Live(), shown);
    EXPECT_EQ(link.Target(), shown);
    engine::Destroy(shown->gameObject());
    Frames(1);
    EXPECT_FALSE(link);
    EXPECT_EQ(link.Live(), nullptr);
    EXPECT_EQ(link.Target(), nullptr);
}

TEST_F(Links, TheSceneHandsEveryPartOfARunToTheManager) {
    StartScene();
    game::Mess* mess = game::Mess::instance;
    ASSERT_NE(mess, nullptr);
    struct Part {
        const char* name;
        engine::Component* linked;
        bool live;
        engine::Component* expected;
    };
    auto part = [](const char* name, const auto& link, engine::Component* expected) {
        return Part{name, link.Target(), link.Live() != nullptr, expected};
    };
    const std::vector<Part> parts = {
        part("vegetation", mess->vegetation, game::VegetationHandler::instance),
        part("terrain", mess->terrain, mess->gameObject()->GetComponent<game::EndlessTerrain>()),
        part("pathFollow", mess->pathFollow, game::PathFollow::instance),
        part("placing", mess->placing, game::PlacingHandler::instance),
        part("ball", mess->ball, game::Player::instance),
        part("camera", mess->camera, game::ThatCam::instance),
        part("music", mess->music, game::AudioHandler::instance),
        part("winPop", mess->winPop, game::WinningTwo::instance),
        part("fireworks", mess->fireworks, game::Fireworks::instance),
        part("options", mess->options, game::OptionsMenu::instance),
        part("songs", mess->songs, game::MusicSelection::instance),
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.expected, nullptr);
        EXPECT_EQ(p.linked, p.expected);
        EXPECT_TRUE(p.live);
    }
}
