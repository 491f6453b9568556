#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/SceneManager.h"

using namespace engine;

namespace {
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
    std::vector<std::string> want{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate", "a:OnPostRender"};
    EXPECT_EQ(calls, want);
}

TEST_F(Lifecycles, ExecutionOrderDecidesStartAndUpdateOrder) {
    MakeProbe("late", 10);
    MakeProbe("early", -5);
    MakeProbe("mid", 0);
    calls.clear();
    Frames(1);
    std::vector<std::string> starts, updates;
    for (auto& c : calls) {
        if (c.ends_with(":Start")) starts.push_back(c);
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
            const int n = frame * 30 + i;
            probes.push_back(MakeProbe(ProbeName(n), (n * 7) % 3 - 1));
        }
        Frames(1);
    }
    for (size_t n = 0; n < probes.size(); n += 2) Destroy(probes[n]->gameObject());
    Frames(1);
    calls.clear();
    Frames(1);
    std::vector<std::string> updates, want;
    for (auto& c : calls)
        if (c.ends_with(":Update")) updates.push_back(c);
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
    for (Case c : {Case{1.0f, 60, 50}, Case{0.5f, 60, 25}, Case{0.0f, 60, 0}, Case{2.0f, 30, 50}}) {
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
    EXPECT_FLOAT_EQ(Time::deltaTime, 1.0f / 6.0f);
    Time::timeScale = 0.0f;
    FrameLoop::Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.0f);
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
    EXPECT_EQ(calls, (std::vector<std::string>{"a:OnDisable", "b:OnDisable"}));
}

TEST_F(Lifecycles, InactiveObjectStartsOnlyWhenFirstActivated) {
    auto* go = GameObject::Create("x");
    go->SetActive(false);
    auto* p = go->AddComponent<Probe>();
    p->id = "x";
    Frames(3, 0.02f);
    EXPECT_TRUE(calls.empty());
    go->SetActive(true);
    Frames(1, 0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"x:Awake", "x:OnEnable", "x:Start", "x:Update", "x:LateUpdate",
                                               "x:OnPostRender"}));
}

TEST_F(Lifecycles, ObjectThatDeactivatesItselfInStartHasStarted) {
    Probe* p = MakeProbe("shop");
    p->deactivateInStart = true;
    Frames(1);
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
    Handle<Probe> oldH(old), keepH(keep);
    SceneManager::LoadScene("next");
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
        ASSERT_LT(progress.size(), 20u);
    }
    EXPECT_FLOAT_EQ(progress.front(), 0.9f * 0.25f);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    // Nothing built in the background ticked before activation.
    for (const auto& c : calls) EXPECT_FALSE(c.ends_with(":Update")) << c;
}

TEST_F(Lifecycles, ObjectDestroyedBeforeItStartedLeavesTheOthersStarting) {
    MakeProbe("a");
    Probe* b = MakeProbe("b");
    MakeProbe("c");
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
        if (GameObject* v = victim.Get()) DestroyImmediate(v);
    }
};
}  // namespace

TEST_F(Lifecycles, StartThatDestroysALaterStarterSkipsIt) {
    auto* k = GameObject::Create("k")->AddComponent<Killer>();
    Probe* v = MakeProbe("v", 10);  // starts after the killer
    k->victim = v->gameObject();
    Frames(1);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "v:Start"), calls.end());
    EXPECT_FALSE(k->victim.Get());
}
