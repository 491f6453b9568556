#include "core/GameFixture.h"
#include "engine/core/Time.h"
#include "game/core/NoticeBoard.h"
#include "game/ui/NoticeBanner.h"

using namespace gametest;

namespace {
class Notices : public GameTest {};
}  // namespace

// Messages show one at a time, each for its seconds of unscaled time (a frozen game, as during
// an ad, counts too), then the banner hides; a text posted again is not shown again.
TEST_F(Notices, ShowOneAtATimeThenHide) {
    StartScene();
    game::NoticeBanner* banner = game::NoticeBanner::instance;
    ASSERT_TRUE(banner);
    ASSERT_TRUE(banner->pill);
    EXPECT_FALSE(banner->pill->activeSelf());
    game::NoticeBoard::Post("first");
    game::NoticeBoard::Post("second");
    game::NoticeBoard::Post("first");
    engine::Time::timeScale = 0.0f;
    Frames(1);
    EXPECT_EQ(banner->shownText, "first");
    EXPECT_TRUE(banner->pill->activeSelf());
    EXPECT_EQ(banner->text->text, "first");
    const int frames = static_cast<int>(game::NoticeBanner::showSeconds / dt) + 2;
    Frames(frames);
    EXPECT_EQ(banner->shownText, "second");
    Frames(frames);
    EXPECT_EQ(banner->shownText, "");
    EXPECT_FALSE(banner->pill->activeSelf());
    engine::Time::timeScale = 1.0f;
    EXPECT_EQ(game::NoticeBoard::Posted(), (std::deque<std::string>{"first", "second"}));
}
