#include <filesystem>
#include <fstream>

#include "CoreFixture.h"
#include "engine/app/Automation.h"
#include "engine/core/Reflect.h"

using namespace engine;

namespace {
class Gauge : public ComponentT<Gauge> {
    BEATROLL_COMPONENT(Gauge)
    int ticks = 0;
    bool isPlaying = false;
    std::string screen = "home";
    std::vector<float> marks{0.5f, 1.25f};
    void Update() override {
        if (++ticks == 30) isPlaying = true;
    }
    void Reflect(Reflector& r) override {
        r.Field("ticks", ticks);
        r.Field("isPlaying", isPlaying);
        r.Field("screen", screen);
        r.Field("marks", marks);
    }
};

// Runs a script to its end the way the application does; returns the exit code.
int RunScript(const std::string& text, std::string* failure = nullptr, int maxFrames = 5000) {
    std::string error;
    if (!Automation::LoadText(text, "test.script", error)) {
        if (failure) *failure = error;
        return -1;
    }
    Automation::Begin();
    for (int i = 0; i < maxFrames; ++i) {
        Automation::BeginFrame();
        if (!Automation::Active()) break;
        FrameLoop::Frame(1.0f / 60.0f);
        Automation::EndFrame();
        if (!Automation::Active()) break;
    }
    if (failure) *failure = Automation::Failure();
    return Automation::ExitCode().value_or(-2);
}

class Scripts : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Automation::Reset();
        Automation::RegisterRoot("frame", [] { return nlohmann::json(Automation::FramesSinceStart()); });
        GameObject::Create("gauge")->AddComponent<Gauge>();
    }
};
}  // namespace

TEST_F(Scripts, ExpectAndUntilPass) {
    std::string failure;
    int code = RunScript(R"(# waits and checks
frames 10
expect frame == 10
expect Gauge.ticks == 10
until Gauge.isPlaying == true timeout 2
expect Gauge.ticks == 30
expect Gauge.screen == home
expect Gauge.marks.1 ~= 1.25
expect Gauge.marks.length == 2
seconds 0.5
expect frame == 60
)",
                   &failure);
    EXPECT_EQ(code, 0) << failure;
}

TEST_F(Scripts, FailedExpectNamesItsLineAndWhatWasFound) {
    std::string failure;
    EXPECT_EQ(RunScript("frames 3\n\nexpect Gauge.ticks > 99\nframes 1000\n", &failure), 1);
    EXPECT_EQ(failure, "test.script:3: expect Gauge.ticks > 99: found 3");
}

TEST_F(Scripts, UntilTimesOutAsAFailure) {
    std::string failure;
    EXPECT_EQ(RunScript("until Gauge.screen == won timeout 0.25\n", &failure), 1);
    EXPECT_NE(failure.find("test.script:1: until timed out"), std::string::npos) << failure;
    EXPECT_GE(Automation::FramesSinceStart(), 15);
}

TEST_F(Scripts, MissingPathAndUnavailableCommandFail) {
    std::string failure;
    EXPECT_EQ(RunScript("expect Nothing.here == 1\n", &failure), 1);
    EXPECT_EQ(failure, "test.script:1: expect Nothing.here not found");
    EXPECT_EQ(RunScript("autoplay on\n", &failure), 1);
    EXPECT_EQ(failure, "test.script:1: autoplay: not available yet");
}

TEST_F(Scripts, BadLinesAreRejectedWhenLoading) {
    struct Case {
        const char* line;
        const char* message;
    };
    for (Case c : {Case{"frames", "test.script:1: frames takes 1 argument"},
                   Case{"frames x", "test.script:1: frames: \"x\" is not a number"},
                   Case{"jump 3", "test.script:1: unknown command \"jump\""},
                   Case{"expect a.b => 3", "test.script:1: expect: unknown operator \"=>\""},
                   Case{"until a == 1 after 3", "test.script:1: until: expected \"timeout S\" after the value"},
                   Case{"ads maybe", "test.script:1: ads takes fill, nofill or error"},
                   Case{"dump \"unterminated", "test.script:1: unterminated quoted text"}}) {
        std::string failure;
        EXPECT_EQ(RunScript(c.line, &failure), -1) << c.line;
        EXPECT_EQ(failure, c.message);
    }
}

TEST_F(Scripts, RegisteredCommandRunsOverFrames) {
    int calls = 0;
    Automation::RegisterCommand("tap", 2, 2, [&](const Automation::Args&, const CommandContext& ctx) {
        ++calls;
        return ctx.frame == 0 ? CommandResult::Running() : CommandResult::Done();
    });
    EXPECT_EQ(RunScript("tap 0.5 0.5\nexpect frame == 1\n"), 0);
    EXPECT_EQ(calls, 2);
}

TEST_F(Scripts, DumpWritesTheStateTree) {
    auto path = std::filesystem::path(::testing::TempDir()) / "dump.json";
    EXPECT_EQ(RunScript("frames 2\ndump " + path.string() + "\n"), 0);
    std::ifstream f(path);
    nlohmann::json j = nlohmann::json::parse(f);
    EXPECT_EQ(j["Gauge"]["ticks"], 2);
    EXPECT_EQ(j["frame"], 2);
}
