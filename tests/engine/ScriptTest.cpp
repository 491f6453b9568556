/*
 * Runs small text scripts against a live scene and checks their exit code and failure text.
 * RunScript loads a script, then alternates the automation's frame hooks with engine frames until
 * the script ends or a frame limit is reached. Scripts read state by path: a component's type name
 * followed by a field it reports through Reflect, or a root registered by the fixture. Errors in
 * the text are found at load, before any frame runs, while failed checks, missing paths and broken
 * rules end a running script with code 1. Components stay alive between scripts in one test, so
 * their counters carry on unless reset.
 */
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "CoreFixture.h"
#include "engine/app/Automation.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Reflect.h"

using namespace engine;

namespace {
// Gives the scripts something predictable to read: ticks rises by one per frame, and the other
// fields cover a bool, a string and a list.
class Gauge : public ComponentT<Gauge> {
    BEATROLL_COMPONENT(Gauge)
    int ticks = 0;
    bool isPlaying = false;
    std::string screen = "home";
    std::vector<float> marks{0.5f, 1.25f};
    void Update() override {
        // Compared after the increment, so the flag turns true in the 30th update, which is what
        // the until test waits for.
        if (++ticks == 30) isPlaying = true;
    }
    void Reflect(Reflector& r) override {
        // The names given here are the ones script paths use and the keys that appear in a dump.
        r.Field("ticks", ticks);
        r.Field("isPlaying", isPlaying);
        r.Field("screen", screen);
        r.Field("marks", marks);
    }
};

// Runs a script to its end the way the application does; returns the exit code.
int RunScript(const std::string& text, std::string* failure = nullptr, int maxFrames = 5000) {
    Automation::Reset();  // each script is a launch of its own
    std::string error;
    if (!Automation::LoadText(text, "test.script", error)) {
        if (failure) *failure = error;
        // Tells a script that was refused at load from one that ran and failed, which gives 1.
        return -1;
    }
    Automation::Begin();
    for (int i = 0; i < maxFrames; ++i) {
        Automation::BeginFrame();
        // Checked on both sides of the frame: a script that ends in BeginFrame must not run
        // another engine frame, and one that ends in EndFrame must not begin again.
        if (!Automation::Active()) break;
        FrameLoop::Frame(1.0f / 60.0f);
        Automation::EndFrame();
        if (!Automation::Active()) break;
    }
    if (failure) *failure = Automation::Failure();
    // No exit code means the script was still running when maxFrames ran out, reported as -2.
    return Automation::ExitCode().value_or(-2);
}

class Scripts : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Automation::Reset();
        // RunScript calls Reset again after this and scripts still read "frame", so Reset has to
        // leave registered roots in place.
        Automation::RegisterRoot("frame", [] { return nlohmann::json(Automation::FramesSinceStart()); });
        GameObject::Create("gauge")->AddComponent<Gauge>();
    }
};
}  // namespace

// Checks take no frame of their own: 10 frames give 10 ticks, the until ends at tick 30, and half
// a second adds 30 frames of 1/60 s, which makes 60.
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
    // A quarter of a second is 15 frames of 1/60 s, so the script must not give up earlier.
    EXPECT_GE(Automation::FramesSinceStart(), 15);
}

TEST_F(Scripts, MissingPathAndUnavailableCommandFail) {
    std::string failure;
    EXPECT_EQ(RunScript("expect Nothing.here == 1\n", &failure), 1);
    EXPECT_EQ(failure, "test.script:1: expect Nothing.here not found");
    // The command name is known, so the script loads and fails only when the line runs: the code
    // is 1, not -1.
    EXPECT_EQ(RunScript("autoplay on\n", &failure), 1);
    EXPECT_EQ(failure, "test.script:1: autoplay: not available yet");
}

TEST_F(Scripts, BadLinesAreRejectedWhenLoading) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Each line breaks a different part of the grammar, and the message names the script, the line
    // and the command or token at fault.
    for (Case c : {Case{"frames", "test.script:1: frames takes 1 argument"},
                   Case{"frames x", "test.script:1: frames: \"x\" is not a number"},
                   Case{"jump 3", "test.script:1: unknown command \"jump\""},
                   Case{"expect a.b => 3", "test.script:1: expect: unknown operator \"=>\""},
                   Case{"until a == 1 after 3", "test.script:1: until: expected \"timeout S\" after the value"},
                   Case{"ads maybe", "test.script:1: ads takes fill, nofill or error"},
                   Case{"key Space held", "test.script:1: key takes a key name, then down or up to hold"},
                   Case{"dump \"unterminated", "test.script:1: unterminated quoted text"}}) {
        std::string failure;
        EXPECT_EQ(RunScript(c.line, &failure), -1) << c.line;
        EXPECT_EQ(failure, c.message);
    }
}

// Numbers a hostile script may give: each is refused when the script loads, with one line that
// names the line and the fault, never thrown out of a conversion or overflowed while waiting.
TEST_F(Scripts, OutOfRangeNumbersAreRejectedWhenLoading) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The limits are tighter than the types: 2147483647 fits an int but is refused. 1e400 is
    // beyond a double and so is not a number, while 1e39 fits a double, though not a float, and is
    // reported as out of range. Messages repeat the number as it was written. In the last case the
    // bad second line stops the script before its valid first line can run.
    for (Case c : {Case{"frames 99999999999", "test.script:1: frames takes a whole number from 0 to 100000000, not 99999999999"},
                   Case{"frames 2147483647", "test.script:1: frames takes a whole number from 0 to 100000000, not 2147483647"},
                   Case{"frames -1", "test.script:1: frames takes a whole number from 0 to 100000000, not -1"},
                   Case{"frames 2.5", "test.script:1: frames takes a whole number from 0 to 100000000, not 2.5"},
                   Case{"frames 1e400", "test.script:1: frames: \"1e400\" is not a number"},
                   Case{"seconds 1e39", "test.script:1: seconds takes a number from 0 to 1000000, not 1e39"},
                   Case{"seconds nan", "test.script:1: seconds: \"nan\" is not a number"},
                   Case{"seconds -0.5", "test.script:1: seconds takes a number from 0 to 1000000, not -0.5"},
                   Case{"until frame == 1 timeout 1e39",
                        "test.script:1: until: timeout must be above 0 and at most 1000000, not 1e39"},
                   Case{"until frame == 1 timeout 0", "test.script:1: until: timeout must be above 0 and at most 1000000, not 0"},
                   Case{"drag 0 0 1 1 1e39", "test.script:1: drag: the duration must be at most 1000000 s, not 1e39"},
                   Case{"frames 1\nframes 99999999999999999999", "test.script:2: frames takes a whole number from 0 to 100000000, not 99999999999999999999"}}) {
        std::string failure;
        EXPECT_EQ(RunScript(c.line, &failure), -1) << c.line;
        EXPECT_EQ(failure, c.message);
    }
}

// The longest waits still run as waits: the frame count does not overflow into an instant end.
TEST_F(Scripts, LongestWaitsHoldTheScript) {
    // A million seconds is 60,000,000 frames of 1/60 s. The until can only time out, because the
    // frame count starts at 0 and never reaches -1.
    for (const char* line : {"frames 100000000\n", "seconds 1000000\n", "until frame == -1 timeout 1000000\n"}) {
        std::string failure;
        EXPECT_EQ(RunScript(line, &failure, 200), -2) << line << failure;
        EXPECT_TRUE(Automation::Active()) << line;
        EXPECT_EQ(Automation::FramesSinceStart(), 200) << line;
    }
}

TEST_F(Scripts, RegisteredCommandRunsOverFrames) {
    int calls = 0;
    // The two numbers after the name set how many arguments the command takes. The handler is
    // called once per frame while it returns Running, and ctx.frame counts from 0 for the command
    // itself.
    Automation::RegisterCommand("tap", 2, 2, [&](const Automation::Args&, const CommandContext& ctx) {
        ++calls;
        return ctx.frame == 0 ? CommandResult::Running() : CommandResult::Done();
    });
    // Running on the first call and Done on the second spans one frame, so the expect sees frame 1
    // and the handler has been called twice.
    EXPECT_EQ(RunScript("tap 0.5 0.5\nexpect frame == 1\n"), 0);
    EXPECT_EQ(calls, 2);
}

TEST_F(Scripts, DumpWritesTheStateTree) {
    auto path = std::filesystem::path(::testing::TempDir()) / "dump.json";
    EXPECT_EQ(RunScript("frames 2\ndump " + path.string() + "\n"), 0);
    std::ifstream f(path);
    nlohmann::json j = nlohmann::json::parse(f);
    // Components appear under their type name and registered roots under their own name, side by
    // side at the top level.
    EXPECT_EQ(j["Gauge"]["ticks"], 2);
    EXPECT_EQ(j["frame"], 2);
}

// Text in the state need not be valid UTF-8 (a song title from a file's tags): the dump and the
// failure messages write it with the invalid bytes replaced instead of aborting.
TEST_F(Scripts, InvalidUtf8InTheStateIsWrittenReplaced) {
    // The cast holds because the lookup is by the type name Gauge and the fixture has created that
    // component.
    auto* gauge = static_cast<Gauge*>(Lifecycle::FindByTypeName("Gauge"));
    // The byte e9 opens a longer UTF-8 sequence that the space cuts short; ff and fe never occur
    // in UTF-8.
    gauge->screen = "Caf\xe9 \xff\xfe";
    // The process id keeps test processes running at the same time from sharing, or removing, one
    // another's directory.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("script-utf8-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "dump.json";
    std::string failure;
    EXPECT_EQ(RunScript("dump " + path.string() + "\n", &failure), 0) << failure;
    std::ifstream f(path);
    nlohmann::json j = nlohmann::json::parse(f);
    // Each bad byte becomes one U+FFFD, written ef bf bd, and the space after the first survives.
    EXPECT_EQ(j["Gauge"]["screen"], "Caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd");
    // Comparing the whole component with a word must fail, which puts its JSON, bad bytes
    // included, into the failure message.
    EXPECT_EQ(RunScript("expect Gauge == home\n", &failure), 1);
    EXPECT_NE(failure.find("\"screen\":\"Caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\""), std::string::npos) << failure;
    std::filesystem::remove_all(dir);
    gauge->screen = "home";
}

// ---- values read from the state, and rules held on every frame ------------------------------

TEST_F(Scripts, ValueCanBeAnotherStatePathWithAnOffset) {
    struct Case {
        const char* line;
        const char* failure;  // empty: passes
    };
    // A dollar sign before a path reads its value when the check runs, and an offset may follow.
    // With ticks at 4, the second case is 4 < 4.5. For the lengths, 2 is compared with 2 + 1, and
    // the message shows the computed 3. A missing path, or text with an offset, fails the check
    // and is named by itself.
    for (Case c : {Case{"expect Gauge.ticks == $Gauge.ticks", ""},
                   Case{"expect Gauge.ticks < $Gauge.ticks + 0.5", ""},
                   Case{"expect Gauge.ticks > $Gauge.ticks - 1", ""},
                   Case{"expect Gauge.screen == $Gauge.screen", ""},
                   Case{"expect Gauge.isPlaying == $Gauge.isPlaying", ""},
                   Case{"expect Gauge.marks.length == $Gauge.marks.length + 1",
                        "test.script:2: expect Gauge.marks.length == $Gauge.marks.length + 1: found 2 against 3"},
                   Case{"expect Gauge.ticks == $Gauge.nothing", "test.script:2: expect Gauge.nothing not found"},
                   Case{"expect Gauge.ticks == $Gauge.screen + 1",
                        "test.script:2: expect Gauge.screen is home, not a number"},
                   // Quoted, a dollar sign is only text.
                   Case{"expect Gauge.screen == \"$Gauge.screen\"",
                        "test.script:2: expect Gauge.screen == \"$Gauge.screen\": found home"}}) {
        std::string failure;
        const int code = RunScript(std::string("frames 4\n") + c.line + "\n", &failure);
        EXPECT_EQ(code, c.failure[0] ? 1 : 0) << c.line << ": " << failure;
        EXPECT_EQ(failure, c.failure) << c.line;
    }
}

TEST_F(Scripts, BadRulesAndReferencesAreRejectedWhenLoading) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Only the form is judged at load: $Gauge.marks is a list, yet the complaint is about the
    // missing number after its sign. An offset is allowed after a state path but not after a plain
    // number, and the left side takes a path without the dollar sign. A condition after "when"
    // must have the same three parts as the rule itself.
    for (Case c : {Case{"always Gauge.ticks ==", "test.script:1: always: expected PATH OP VALUE"},
                   Case{"always Gauge.ticks == $", "test.script:1: always: \"$\" takes a state path"},
                   Case{"always Gauge.ticks == $Gauge.marks +", "test.script:1: always: \"+\" takes a number after it"},
                   Case{"always Gauge.ticks == $Gauge.marks - x", "test.script:1: always: \"-\" takes a number after it"},
                   Case{"always $Gauge.ticks == 1", "test.script:1: always: \"$Gauge.ticks\" is not a state path"},
                   Case{"always Gauge.ticks == 1 when", "test.script:1: always: expected PATH OP VALUE"},
                   Case{"always Gauge.ticks == 1 whence a == 1", "test.script:1: always: unexpected \"whence\" after the value"},
                   Case{"always Gauge.ticks == 1 when a == 1 b", "test.script:1: always: unexpected \"b\" after the condition"},
                   Case{"always a == 1 when b =< 1", "test.script:1: always: unknown operator \"=<\""},
                   Case{"expect Gauge.ticks == 1 + 2", "test.script:1: expect: unexpected \"+\" after the value"},
                   Case{"until Gauge.ticks == $Gauge.marks + 1 after 3",
                        "test.script:1: until: expected \"timeout S\" after the value"}}) {
        std::string failure;
        EXPECT_EQ(RunScript(c.line, &failure), -1) << c.line;
        EXPECT_EQ(failure, c.message);
    }
}

TEST_F(Scripts, RuleIsHeldOnEveryFrameUntilLifted) {
    struct Case {
        const char* script;
        const char* failure;  // empty: passes
    };
    for (Case c : {// Broken at the 25th frame: the failure names the rule's line, the frame and the value.
                   Case{"frames 2\nalways Gauge.ticks < 25\nframes 100\n",
                        "test.script:2: always at frame 25: Gauge.ticks < 25: found 25"},
                   // Lifted before it breaks.
                   Case{"always Gauge.ticks < 25\nframes 20\nalways off\nframes 30\n", ""},
                   // Checked at once when it is set.
                   Case{"frames 5\nalways Gauge.ticks > 10\nframes 100\n",
                        "test.script:2: always at frame 5: Gauge.ticks > 10: found 5"},
                   // Held while an until waits, and beside another rule.
                   Case{"always Gauge.ticks >= 0\nalways Gauge.ticks != 12\nuntil Gauge.ticks == 40 timeout 2\n",
                        "test.script:2: always at frame 12: Gauge.ticks != 12: found 12"},
                   // Rules end with the script that set them.
                   Case{"always Gauge.ticks < 3\nframes 1\n", ""}}) {
        // The same Gauge serves every case, so ticks is set back to 0 to stay in step with the
        // frame count, which starts anew with each script.
        static_cast<Gauge*>(Lifecycle::FindByTypeName("Gauge"))->ticks = 0;
        std::string failure;
        EXPECT_EQ(RunScript(c.script, &failure), c.failure[0] ? 1 : 0) << c.script;
        EXPECT_EQ(failure, c.failure) << c.script;
    }
    // A later script does not inherit the rules of the last one.
    static_cast<Gauge*>(Lifecycle::FindByTypeName("Gauge"))->ticks = 0;
    std::string failure;
    // Ten frames take ticks past 3, so the rule of the last case, ticks < 3, would fail here if it
    // were still held.
    EXPECT_EQ(RunScript("frames 10\n", &failure), 0) << failure;
}

namespace {
// A road that hands its oldest segment over every 20 frames: for 8 frames one of its four
// live segments is missing. `lateBy` frames more of it are missing after the hand-over ends.
class Road : public ComponentT<Road> {
    BEATROLL_COMPONENT(Road)
    static inline int lateBy = 0;
    int frames = 0;
    int liveSegments = 4;
    int segments = 4;
    bool isLoading = false;
    int pillars = 6;
    void Update() override {
        // The count is raised first, so phase equals the script's frame number during the first 19
        // frames after a reset.
        const int phase = ++frames % 20;
        isLoading = phase >= 10 && phase < 18;
        // With lateBy 0 a segment is missing in phases 10 to 17, exactly while isLoading is true.
        // With lateBy 1 it is still missing in phase 18, when isLoading is already false.
        liveSegments = phase >= 10 && phase < 18 + lateBy ? 3 : 4;
        // A pillar goes with the old segment and waits one frame for destruction.
        pillars = liveSegments + (phase == 10 ? 3 : 2);
    }
    void Reflect(Reflector& r) override {
        r.Field("liveSegments", liveSegments);
        r.Field("segments", segments);
        r.Field("isLoading", isLoading);
        r.Field("pillars", pillars);
    }
};
}  // namespace

TEST_F(Scripts, RuleWithAGuardHoldsOnlyWhileTheGuardDoes) {
    GameObject::Create("road")->AddComponent<Road>();
    // Only the first rule needs a guard. The pillar rules hold in every phase, since the count is
    // always two or three above the live segments, with three only in phase 10. A hundred frames
    // cover five full cycles.
    const std::string script = R"(always Road.liveSegments == $Road.segments when Road.isLoading == false
always Road.pillars >= $Road.liveSegments + 2
always Road.pillars <= $Road.liveSegments + 3
frames 100
)";
    std::string failure;
    Road::lateBy = 0;
    EXPECT_EQ(RunScript(script, &failure), 0) << failure;
    // A hand-over that ends a frame before its segment is back breaks the guarded rule there.
    Road::lateBy = 1;
    // Starts the cycle again together with the new script, so that the failure falls on frame 18.
    static_cast<Road*>(Lifecycle::FindByTypeName("Road"))->frames = 0;
    EXPECT_EQ(RunScript(script, &failure), 1);
    EXPECT_EQ(failure, "test.script:1: always at frame 18: Road.liveSegments == $Road.segments: found 3 against 4");
    // A guard that cannot be read is a broken script, not a lifted rule.
    EXPECT_EQ(RunScript("always Road.liveSegments == 4 when Road.nothing == false\nframes 5\n", &failure), 1);
    // Frame 0 shows that the guard is read as soon as the rule is set, before any engine frame.
    EXPECT_EQ(failure, "test.script:1: always at frame 0: when Road.nothing not found");
    // The field is static and outlives this Road, so a later one would otherwise start with the
    // delay.
    Road::lateBy = 0;
}
