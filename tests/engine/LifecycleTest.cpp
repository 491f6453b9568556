/*
 * Checks the order in which the engine calls components back, and which ones it calls at all,
 * through starting, frames, deactivation, destruction and scene loads. Small components write
 * their callbacks to one shared list, and a test builds objects, runs frames and compares that
 * list with the expected one. Creating an active object already records callbacks, so tests often
 * clear the list after setup, just before the frames they measure. Later tests also look at the
 * dispatch lists, which leave out components without a given callback.
 */
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/SceneManager.h"

using namespace engine;

namespace {
// One list for every recording component, so the order between objects can be compared as well as
// the order within one.
std::vector<std::string> calls;

// Records every callback it gets as "name:Callback".
class Probe : public ComponentT<Probe> {
    BEATROLL_COMPONENT(Probe)
    std::string id = "p";
    int order = 0;
    bool deactivateInStart = false;
    int ExecutionOrder() const override { return order; }
    void Awake() override { calls.push_back(id + ":Awake"); }
    void OnEnable() override { calls.push_back(id + ":OnEnable"); }
    void Start() override {
        calls.push_back(id + ":Start");
        if (deactivateInStart) gameObject()->SetActive(false);
    }
    void Update() override { calls.push_back(id + ":Update"); }
    void FixedUpdate() override { calls.push_back(id + ":FixedUpdate"); }
    void LateUpdate() override { calls.push_back(id + ":LateUpdate"); }
    void OnDisable() override { calls.push_back(id + ":OnDisable"); }
    void OnDestroy() override { calls.push_back(id + ":OnDestroy"); }
    void OnPostRender() override { calls.push_back(id + ":OnPostRender"); }
};

// Returns an active probe whose Awake and OnEnable have already run, while Start waits for the
// next frame. A test that wants only the frame's callbacks clears calls after this.
Probe* MakeProbe(const std::string& id, int order = 0) {
    // Built inactive so that Awake and OnEnable already see the id.
    auto* go = GameObject::Create(id);
    go->SetActive(false);
    auto* p = go->AddComponent<Probe>();
    p->id = id;
    p->order = order;
    go->SetActive(true);
    return p;
}

// Makes one child in its first Update; done keeps later frames from making more. It records
// nothing itself, so calls holds only what the child received.
struct Spawner : ComponentT<Spawner> {
    BEATROLL_COMPONENT(Spawner)
    bool done = false;
    void Update() override {
        if (done) return;
        done = true;
        MakeProbe("child");
    }
};

class Lifecycles : public CoreTest {
protected:
    // The list is cleared after the engine reset, so anything recorded while old objects go away
    // does not reach the test.
    void SetUp() override {
        CoreTest::SetUp();
        calls.clear();
    }
};
}  // namespace

TEST_F(Lifecycles, OneFrameRunsPhasesInOrder) {
    MakeProbe("a");
    calls.clear();  // Awake and OnEnable come at AddComponent
    Time::fixedDeltaTime = 0.02f;
    FrameLoop::Frame(0.02f);  // exactly one fixed step
    // Start comes before the fixed step, so no per-frame callback meets an object that has not
    // started.
    std::vector<std::string> want{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate", "a:OnPostRender"};
    EXPECT_EQ(calls, want);
}

TEST_F(Lifecycles, ExecutionOrderDecidesStartAndUpdateOrder) {
    // Made in another order than they should run, so creation order alone would fail. Lower
    // numbers run first.
    MakeProbe("late", 10);
    MakeProbe("early", -5);
    MakeProbe("mid", 0);
    calls.clear();
    Frames(1);
    std::vector<std::string> starts, updates;
    for (auto& c : calls) {
        if (c.ends_with(":Start")) starts.push_back(c);
        // The colon matters: without it "a:FixedUpdate" and "a:LateUpdate" would match too.
        if (c.ends_with(":Update")) updates.push_back(c);
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"early:Start", "mid:Start", "late:Start"}));
    EXPECT_EQ(updates, (std::vector<std::string>{"early:Update", "mid:Update", "late:Update"}));
}

// "p" + std::to_string(n) trips GCC 12's -Wrestrict false alarm at -O3; append does not.
static std::string ProbeName(size_t n) { return std::string("p").append(std::to_string(n)); }

TEST_F(Lifecycles, DestroyingManyOfMixedOrdersKeepsTheOthersInOrder) {
    // Probes of three orders, made over three frames so that later ones merge between earlier
    // ones; every second one goes (some in the frame they were made), the rest update in order.
    std::vector<Probe*> probes;
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 30; ++i) {
            // 7n leaves the same remainder by 3 as n, so the orders cycle: n = 0, 1, 2 get -1, 0,
            // 1. Each frame's batch therefore has ten probes of each order to merge with the
            // earlier ones.
            const int n = frame * 30 + i;
            probes.push_back(MakeProbe(ProbeName(n), (n * 7) % 3 - 1));
        }
        Frames(1);
    }
    for (size_t n = 0; n < probes.size(); n += 2) Destroy(probes[n]->gameObject());
    // This frame lets the destruction take effect, so that the next one records only the
    // survivors.
    Frames(1);
    calls.clear();
    Frames(1);
    std::vector<std::string> updates, want;
    for (auto& c : calls)
        if (c.ends_with(":Update")) updates.push_back(c);
    // Order decides first, and creation breaks ties: order -1 gives p3, p9, p15 and so on, then
    // order 0 starts with p1, p7.
    for (int order = -1; order <= 1; ++order)
        for (size_t n = 1; n < probes.size(); n += 2)
            if (static_cast<int>(n * 7) % 3 - 1 == order) want.push_back(ProbeName(n) + ":Update");
    EXPECT_EQ(updates, want);
    EXPECT_EQ(Lifecycle::All().size(), probes.size() / 2);
}

TEST_F(Lifecycles, FixedStepsFollowTimeScaleAndFrameTime) {
    struct Case {
        float timeScale;
        int frames;
        int wantSteps;
    };
    // Sixty frames of 1/60 s are one second of game time, or 50 steps of 0.02 s. Half speed gives
    // 25 steps, a stopped clock none, and 30 frames at double speed 50 again.
    for (Case c : {Case{1.0f, 60, 50}, Case{0.5f, 60, 25}, Case{0.0f, 60, 0}, Case{2.0f, 30, 50}}) {
        // The time scale is set after the reset, and no part of a fixed step is carried over from
        // the case before.
        FrameLoop::Reset();
        calls.clear();
        MakeProbe("a");
        Time::timeScale = c.timeScale;
        Frames(c.frames);
        int steps = 0;
        for (auto& s : calls) steps += s == "a:FixedUpdate";
        EXPECT_EQ(steps, c.wantSteps) << "timeScale " << c.timeScale;
    }
}

TEST_F(Lifecycles, DeltaTimeIsScaledAndCapped) {
    Time::timeScale = 0.5f;
    FrameLoop::Frame(1.0f);  // a long hitch counts as a third of a second
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 1.0f / 3.0f);
    // The cap comes before the scale: 1/3 · 0.5 = 1/6.
    EXPECT_FLOAT_EQ(Time::deltaTime, 1.0f / 6.0f);
    Time::timeScale = 0.0f;
    FrameLoop::Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.0f);
    // Unscaled time adds up the capped frame times, 1/3 + 1/60 = 0.35, whatever the scale.
    EXPECT_GT(Time::unscaledTime, 0.33);
}

TEST_F(Lifecycles, DisabledComponentAndInactiveObjectGetNoUpdates) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    Frames(1);
    calls.clear();
    a->SetEnabled(false);
    b->gameObject()->SetActive(false);
    Frames(2);
    // Switching off the component or its whole object has the same effect on the probe: one
    // OnDisable, then silence for both frames.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:OnDisable", "b:OnDisable"}));
}

TEST_F(Lifecycles, InactiveObjectStartsOnlyWhenFirstActivated) {
    auto* go = GameObject::Create("x");
    go->SetActive(false);
    auto* p = go->AddComponent<Probe>();
    p->id = "x";
    // Each of these frames is long enough for a fixed step, yet nothing is recorded: even Awake
    // waits for the first activation.
    Frames(3, 0.02f);
    EXPECT_TRUE(calls.empty());
    go->SetActive(true);
    // A frame of zero length has no fixed step due, which is why FixedUpdate is absent from the
    // list below.
    Frames(1, 0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"x:Awake", "x:OnEnable", "x:Start", "x:Update", "x:LateUpdate",
                                               "x:OnPostRender"}));
}

TEST_F(Lifecycles, ObjectThatDeactivatesItselfInStartHasStarted) {
    Probe* p = MakeProbe("shop");
    // Setting this after MakeProbe is early enough, since Start runs only in the next frame.
    p->deactivateInStart = true;
    Frames(1);
    // The object counts as started although it went inactive inside Start. Otherwise the
    // activation below would run Start a second time.
    EXPECT_TRUE(p->started);
    calls.clear();
    p->gameObject()->SetActive(true);
    Frames(1, 0.0f);  // no fixed step due
    // Start is not called again on re-activation.
    EXPECT_EQ(calls, (std::vector<std::string>{"shop:OnEnable", "shop:Update", "shop:LateUpdate", "shop:OnPostRender"}));
}

TEST_F(Lifecycles, ObjectCreatedDuringUpdateStartsBeforeItsFirstUpdate) {
    GameObject::Create("s")->AddComponent<Spawner>();
    Frames(2);
    // Two frames but a single child:Update: the child is made during the first frame's updates and
    // joins them in the second.
    std::vector<std::string> want{"child:Awake", "child:OnEnable", "child:Start", "child:Update"};
    std::vector<std::string> got;
    for (auto& c : calls)
        if (c.ends_with("Awake") || c.ends_with("OnEnable") || c.ends_with("Start") || c.ends_with(":Update"))
            got.push_back(c);
    EXPECT_EQ(got, want);
}

TEST_F(Lifecycles, ParentDeactivationReachesChildren) {
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child", parent->transform());
    auto* p = child->AddComponent<Probe>();
    p->id = "child";
    Frames(1);
    parent->SetActive(false);
    // A child keeps its own active flag when a parent is switched off; only the combined state
    // changes. That is how it comes back with the parent, without being activated itself.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    calls.clear();
    Frames(1);
    EXPECT_TRUE(calls.empty());
    parent->SetActive(true);
    EXPECT_TRUE(child->activeInHierarchy());
}

TEST_F(Lifecycles, FindObjectOfTypeSkipsInactiveUnlessAsked) {
    Probe* p = MakeProbe("a");
    p->gameObject()->SetActive(false);
    EXPECT_EQ(engine::Lifecycle::FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(engine::Lifecycle::FindObjectOfType<Probe>(true), p);
}

TEST_F(Lifecycles, SceneLoadReplacesObjectsButKeepsSurvivors) {
    SceneManager::Register("next", [](SceneBuild& b) {
        b.AddStep(1, [] { MakeProbe("fresh"); });
    });
    Probe* old = MakeProbe("old");
    Probe* keep = MakeProbe("keep");
    SceneManager::DontDestroyOnLoad(keep->gameObject());
    // The raw pointer to the old probe must not be used after the load. A handle can still be
    // asked, and tests false once its object is gone.
    Handle<Probe> oldH(old), keepH(keep);
    SceneManager::LoadScene("next");
    // The load is carried out by the frame, not by the LoadScene call alone.
    Frames(1);
    EXPECT_FALSE(oldH);
    EXPECT_TRUE(keepH);
    EXPECT_NE(engine::Lifecycle::FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(SceneManager::ActiveName(), "next");
}

TEST_F(Lifecycles, BackgroundLoadReportsProgressAndActivatesWhenDone) {
    SceneManager::Register("big", [](SceneBuild& b) {
        for (int i = 0; i < 4; ++i) b.AddStep(1, [i] { MakeProbe("part" + std::to_string(i)); });
    });
    auto op = SceneManager::LoadSceneAsync("big");
    ASSERT_TRUE(op);
    std::vector<float> progress;
    while (!op->isDone) {
        Frames(1);
        progress.push_back(op->progress);
        // Ends the test if the load never finishes, instead of looping forever.
        ASSERT_LT(progress.size(), 20u);
    }
    // Building counts for the first 0.9 of the progress. One of four equal steps is done after the
    // first frame, so it reads 0.9 · 0.25 = 0.225; 1.0 is reported once the load is done.
    EXPECT_FLOAT_EQ(progress.front(), 0.9f * 0.25f);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    // Nothing built in the background ticked before activation.
    for (const auto& c : calls) EXPECT_FALSE(c.ends_with(":Update")) << c;
}

TEST_F(Lifecycles, ObjectDestroyedBeforeItStartedLeavesTheOthersStarting) {
    MakeProbe("a");
    Probe* b = MakeProbe("b");
    MakeProbe("c");
    // No frame has run, so b is destroyed while it still waits for its Start. Taking it out must
    // not make the engine pass over c, which was made right after it.
    DestroyImmediate(b->gameObject());
    Frames(1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "a:Start"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "c:Start"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "b:Start"), calls.end());
}

namespace {
// Destroys another object at once from its Start.
struct Killer : ComponentT<Killer> {
    BEATROLL_COMPONENT(Killer)
    Handle<GameObject> victim;
    void Start() override {
        // The handle gives null if the victim is already gone, so nothing is destroyed twice.
        if (GameObject* v = victim.Get()) DestroyImmediate(v);
    }
};
}  // namespace

TEST_F(Lifecycles, StartThatDestroysALaterStarterSkipsIt) {
    auto* k = GameObject::Create("k")->AddComponent<Killer>();
    Probe* v = MakeProbe("v", 10);  // starts after the killer
    // The killer reads this in its Start, so it has to be set before the first frame. Both objects
    // are due to start in that frame, and the probe must be dropped from a pass that is already
    // running.
    k->victim = v->gameObject();
    Frames(1);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "v:Start"), calls.end());
    EXPECT_FALSE(k->victim.Get());
}

namespace {
// Overrides LateUpdate only.
struct LateOnly : ComponentT<LateOnly> {
    BEATROLL_COMPONENT(LateOnly)
    int order = 0;
    int ExecutionOrder() const override { return order; }
    void LateUpdate() override { calls.push_back("lateOnly:LateUpdate"); }
};
// No per-frame callback at all, like a terrain plant; it still starts.
struct Still : ComponentT<Still> {
    BEATROLL_COMPONENT(Still)
    void Start() override { calls.push_back("still:Start"); }
};
// Declared with the macro, adds nothing: the callbacks its base overrides still count.
struct SubProbe : Probe {
    BEATROLL_COMPONENT(SubProbe)
};
// A subclass that forgot the macro and adds an Update: it is given every callback.
struct Undeclared : Still {
    void Update() override { calls.push_back("undeclared:Update"); }
};

constexpr CallbackMask kFrame = Callbacks::All;
// The mask is worked out at compile time from the callbacks a class overrides. Start is not a
// per-frame callback, so a class with only Start gets 0 and costs nothing in the frame phases.
static_assert(FrameCallbacksOf<Still>() == 0);
static_assert(FrameCallbacksOf<LateOnly>() == Callbacks::LateUpdate);
static_assert(FrameCallbacksOf<Spawner>() == Callbacks::Update);
static_assert(FrameCallbacksOf<Probe>() == kFrame);
static_assert(FrameCallbacksOf<SubProbe>() == kFrame);

// Calls of one callback, in the order they came.
std::vector<std::string> CallsOf(const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.ends_with(suffix)) out.push_back(c);
    return out;
}
}  // namespace

TEST_F(Lifecycles, OnlyClassesOverridingACallbackAreDispatchedItInOrder) {
    std::vector<GameObject*> still;
    // Creates n objects first, then gives the last n of the list their component. Calls to it are
    // mixed with the probes below, so idle components lie between the updating ones in creation
    // order.
    auto addStill = [&](int n) {
        for (int i = 0; i < n; ++i) still.push_back(GameObject::Create("still"));
        for (size_t i = still.size() - n; i < still.size(); ++i) still[i]->AddComponent<Still>();
    };
    addStill(40);
    MakeProbe("late", 5);
    addStill(40);
    MakeProbe("early", -1);
    GameObject::Create("lateOnly")->AddComponent<LateOnly>()->order = 2;
    GameObject::Create("undeclared")->AddComponent<Undeclared>();
    addStill(40);
    Probe* mid = MakeProbe("mid", 0);
    calls.clear();
    Time::fixedDeltaTime = 0.02f;
    FrameLoop::Frame(0.02f);  // one fixed step

    // 120 idle components started but none is in a frame phase.
    EXPECT_EQ(CallsOf("still:Start").size(), 121u);  // the undeclared one starts as a Still
    struct Want {
        CallbackMask callback;
        const char* suffix;
        // How many components are in the callback's dispatch list. This can exceed the calls
        // recorded: the undeclared one is in all four lists but records only its Update, so
        // FixedUpdate has 4 listed and 3 calls.
        size_t listed;
        std::vector<std::string> calls;
    };
    // Order sorts first, then creation: early is -1, undeclared and mid are both 0 with undeclared
    // made first, lateOnly is 2 and late is 5.
    const std::vector<Want> table{
        {Callbacks::FixedUpdate, ":FixedUpdate", 4, {"early:FixedUpdate", "mid:FixedUpdate", "late:FixedUpdate"}},
        {Callbacks::Update, ":Update", 4, {"early:Update", "undeclared:Update", "mid:Update", "late:Update"}},
        {Callbacks::LateUpdate, ":LateUpdate", 5,
         {"early:LateUpdate", "mid:LateUpdate", "lateOnly:LateUpdate", "late:LateUpdate"}},
        {Callbacks::PostRender, ":OnPostRender", 4, {"early:OnPostRender", "mid:OnPostRender", "late:OnPostRender"}},
    };
    for (const Want& w : table) {
        EXPECT_EQ(Lifecycle::DispatchCount(w.callback), w.listed) << w.suffix;
        EXPECT_EQ(CallsOf(w.suffix), w.calls) << w.suffix;
    }

    // Destroying idle and updating components alike leaves the rest in order; later ones
    // merge among them.
    for (size_t i = 0; i < still.size(); i += 2) Destroy(still[i]);
    Destroy(mid->gameObject());
    Frames(1);
    // Orders -3 and 9 put the new probes at the two ends of the existing list, so appending them
    // would not be enough.
    MakeProbe("first", -3);
    addStill(10);
    MakeProbe("last", 9);
    calls.clear();
    Frames(1);
    EXPECT_EQ(CallsOf(":Update"), (std::vector<std::string>{"first:Update", "early:Update", "undeclared:Update",
                                                             "late:Update", "last:Update"}));
    // Early, late, undeclared, first and last; the LateUpdate list has lateOnly as well.
    EXPECT_EQ(Lifecycle::DispatchCount(Callbacks::Update), 5u);
    EXPECT_EQ(Lifecycle::DispatchCount(Callbacks::LateUpdate), 6u);
    // Sixty of the 120 idle ones are left and ten are new. Then come four probes, the lateOnly and
    // the undeclared one, 76 in total.
    EXPECT_EQ(Lifecycle::All().size(), 60u + 10u + 4u + 1u + 1u);
}

namespace {
// Makes an earlier-ordered object in its first Update and looks the scene up at once.
struct FindingSpawner : ComponentT<FindingSpawner> {
    BEATROLL_COMPONENT(FindingSpawner)
    bool done = false;
    void Update() override {
        calls.push_back("spawner:Update");
        if (done) return;
        done = true;
        MakeProbe("child", -5);
        EXPECT_TRUE(Lifecycle::FindObjectOfType<Probe>());
    }
};
}  // namespace

TEST_F(Lifecycles, ObjectMadeAndFoundDuringUpdateDoesNotRepeatOthersUpdates) {
    MakeProbe("a");
    GameObject::Create("spawner")->AddComponent<FindingSpawner>();
    MakeProbe("b");
    calls.clear();
    Frames(1);
    // The child misses this frame's updates, as its place in the order has already passed, and a,
    // spawner and b each run once.
    EXPECT_EQ(CallsOf(":Update"), (std::vector<std::string>{"a:Update", "spawner:Update", "b:Update"}));
    calls.clear();
    Frames(1);
    // From the next frame on the child takes its sorted place, ahead of the others.
    EXPECT_EQ(CallsOf(":Update"), (std::vector<std::string>{"child:Update", "a:Update", "spawner:Update", "b:Update"}));
}
