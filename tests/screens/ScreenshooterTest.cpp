/*
 * Checks how a finished screen capture is handed to the receivers waiting for it. Receivers queue
 * in a callback list, and a capture either serves the whole list and empties it, or is refused and
 * requested again. Refusal depends on a static frame number that marks when a world picture was
 * asked for, compared with the engine's current frame. The tests call the capture handler directly
 * with a stand-alone pointer or null, so no real image is needed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Time.h"
#include "game/ui/Screenshooter.h"
#include "ui/UiFixture.h"

namespace {

class ScreenshooterTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        shooter = canvas->AddComponent<game::Screenshooter>();
        Frames(1);
    }
    void TearDown() override {
        // The frame mark is static and would carry over into the next test.
        game::Screenshooter::screenshottingFrame = -1;
        UiTest::TearDown();
    }
    // Two receivers waiting for the same capture; each records what it was given.
    void Wait() {
        for (int i = 0; i < 2; ++i)
            shooter->callback.push_back([this, i](std::shared_ptr<engine::Texture> t) { got[static_cast<size_t>(i)].push_back(t.get()); });
    }
    game::Screenshooter* shooter = nullptr;
    // One list per receiver, so a double delivery shows as two entries. Raw pointers are enough
    // because they are just compared.
    std::vector<engine::Texture*> got[2];
};

}  // namespace

TEST_F(ScreenshooterTest, CaptureInTheWorldPicturesFrameWaitsForTheNext) {
    struct Case {
        const char* name;
        int screenshottingFrame;  // relative to the capture's frame
        bool mayBeSameFrame;
        bool delivered;
    } cases[] = {
        {"no world picture asked for", -1000, false, true},
        {"world picture asked for in an earlier frame", -1, false, true},
        {"same frame as the world picture", 0, false, false},
        {"same frame, allowed", 0, true, true},
    };
    auto* picture = reinterpret_cast<engine::Texture*>(0x10);  // never dereferenced
    // The empty deleter keeps shared_ptr from trying to delete the made-up address when the last
    // owner goes.
    std::shared_ptr<engine::Texture> texture(picture, [](engine::Texture*) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        got[0].clear();
        got[1].clear();
        shooter->callback.clear();
        shooter->doRequest = false;
        shooter->mayBeSameFrame = c.mayBeSameFrame;
        // Turns the row's offset into an absolute frame: 0 means the current frame, -1 the one
        // before.
        game::Screenshooter::screenshottingFrame = engine::Time::frameCount + c.screenshottingFrame;
        const int shotsBefore = shooter->shots;
        Wait();
        shooter->ScreenshotTaken(texture);
        if (c.delivered) {
            // One capture serves every receiver, once.
            EXPECT_EQ(got[0], std::vector<engine::Texture*>{picture});
            EXPECT_EQ(got[1], std::vector<engine::Texture*>{picture});
            EXPECT_TRUE(shooter->callback.empty());
            EXPECT_FALSE(shooter->doRequest);
            // The counter goes up once per delivered capture, not once per receiver.
            EXPECT_EQ(shooter->shots, shotsBefore + 1);
        } else {
            // Nobody is served; the receivers keep waiting and a new capture is asked for.
            EXPECT_TRUE(got[0].empty());
            EXPECT_TRUE(got[1].empty());
            EXPECT_EQ(shooter->callback.size(), 2u);
            EXPECT_TRUE(shooter->doRequest);
            EXPECT_EQ(shooter->shots, shotsBefore);
            // The next frame's capture serves them.
            game::Screenshooter::screenshottingFrame = engine::Time::frameCount - 1;
            // The mark was moved back a frame instead of running the engine on. The receivers are
            // not queued again, so this also proves that the refusal kept them.
            shooter->ScreenshotTaken(texture);
            EXPECT_EQ(got[0], std::vector<engine::Texture*>{picture});
            EXPECT_EQ(got[1], std::vector<engine::Texture*>{picture});
        }
    }
}

TEST_F(ScreenshooterTest, ReceiverAskingAgainWaitsForTheNextCapture) {
    int served = 0;
    // The receiver adds to the list while it is being served. The handler must therefore not walk
    // the live list: growing a vector invalidates its iterators, and the new receiver would be
    // served by the same capture.
    shooter->callback.push_back([&](std::shared_ptr<engine::Texture>) {
        ++served;
        shooter->callback.push_back([&](std::shared_ptr<engine::Texture>) { ++served; });
    });
    // A null texture is still delivered and uses up the receiver.
    shooter->ScreenshotTaken(nullptr);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(shooter->callback.size(), 1u);
    shooter->ScreenshotTaken(nullptr);
    EXPECT_EQ(served, 2);
    EXPECT_TRUE(shooter->callback.empty());
}
