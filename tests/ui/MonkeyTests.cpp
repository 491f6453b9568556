#include "UiFixture.h"
#include "engine/app/Automation.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Monkey.h"

using namespace engine;

namespace {

// A phase that flips between "menu" and "run" every `period` frames.
class Phase : public ComponentT<Phase> {
    BEATROLL_COMPONENT(Phase)
    int period = 20;
    int ticks = 0;
    std::string mode = "menu";
    void Update() override {
        if (++ticks % period == 0) mode = mode == "menu" ? "run" : "menu";
    }
    void Reflect(Reflector& r) override { r.Field("mode", mode); }
};

// Runs a script the way the application does; returns the exit code and the frames it took.
struct Outcome {
    int code = -2;
    int frames = 0;
    std::string failure;
};
Outcome RunMonkey(const std::string& text, int maxFrames = 200000) {
    Outcome o;
    Automation::Reset();
    if (!Automation::LoadText(text, "monkey.script", o.failure)) return {-1, 0, o.failure};
    Automation::Begin();
    for (; o.frames < maxFrames; ++o.frames) {
        Automation::BeginFrame();
        if (!Automation::Active()) break;
        FrameLoop::Frame(1.0f / 60.0f);
        Automation::EndFrame();
        if (!Automation::Active()) break;
    }
    o.failure = Automation::Failure();
    o.code = Automation::ExitCode().value_or(-2);
    return o;
}

long long Count(const char* root, const std::string& key) {
    auto v = Automation::Read(std::string("monkey.") + root + "." + key);
    return v && v->is_number() ? v->get<long long>() : 0;
}

class MonkeyTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Automation::Reset();
        Monkey::Register();
        phase = GameObject::Create("phase")->AddComponent<Phase>();
    }
    Phase* phase = nullptr;
};

}  // namespace

// Visits count the times a watched path took a value; frames count how long it held it.
TEST_F(MonkeyTest, CountsVisitsAndFramesOfEachValue) {
    const long long visitsBefore = Count("visits", "Phase_mode=run");
    const long long framesBefore = Count("seen", "Phase_mode=run");
    const Outcome o = RunMonkey("monkey 400 Phase.mode\n");
    ASSERT_EQ(o.code, 0) << o.failure;
    const long long visits = Count("visits", "Phase_mode=run") - visitsBefore;
    const long long frames = Count("seen", "Phase_mode=run") - framesBefore;
    // Each visit lasts `period` frames (the first and last may be cut short).
    EXPECT_GE(visits, o.frames / (2 * phase->period) - 1);
    EXPECT_LE(visits, o.frames / (2 * phase->period) + 2);
    EXPECT_GT(frames, (visits - 2) * phase->period);
    EXPECT_LE(frames, visits * phase->period);
}

// While a calm condition holds the monkey mostly waits, so the same events take far more frames,
// and it still sends events there now and then.
TEST_F(MonkeyTest, CalmConditionSlowsTheMonkeyDown) {
    phase->period = 1 << 30;  // "menu" throughout
    const Outcome busy = RunMonkey("monkey 1000\n");
    ASSERT_EQ(busy.code, 0) << busy.failure;
    const Outcome calm = RunMonkey("monkey 1000 calm Phase.mode=menu\n");
    ASSERT_EQ(calm.code, 0) << calm.failure;
    EXPECT_GT(calm.frames, 4 * busy.frames);
    // A condition that never holds changes nothing about the pace.
    const Outcome other = RunMonkey("monkey 1000 calm Phase.mode=run\n");
    ASSERT_EQ(other.code, 0) << other.failure;
    EXPECT_LT(other.frames, 2 * busy.frames);
}

TEST_F(MonkeyTest, BadCalmConditionsFail) {
    for (const char* script : {"monkey 10 calm\n", "monkey 10 calm Phase.mode\n", "monkey 10 calm =run\n"}) {
        const Outcome o = RunMonkey(script);
        EXPECT_EQ(o.code, 1) << script;
        EXPECT_NE(o.failure.find("calm"), std::string::npos) << script << ": " << o.failure;
    }
}
