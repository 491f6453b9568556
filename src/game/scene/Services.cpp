/*
 * Creates the platform services, keeps them in one static State and gives game code references to
 * them through static accessors. Install locks the data folder before it opens anything inside it,
 * then fills State and ends in InstallCommon, which adds the ads, the per-frame ticker and the
 * automation hooks. InstallForTests takes the same path with in-memory or recording versions and
 * no lock. The accessors are valid between an install and Shutdown, which stops the ticker first
 * and frees the folder last.
 */
#include "game/scene/Services.h"

#include <cassert>

#include "engine/app/Automation.h"
#include "engine/core/Log.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"
#include "game/core/GameFlags.h"
#include "game/core/Mess.h"
#include "game/core/NoticeBoard.h"
#include "platform/DataDirLock.h"
#include "platform/DesktopWebBrowser.h"
#include "platform/FileAnalytics.h"
#include "platform/FileKeyValueStore.h"
#include "platform/MemoryKeyValueStore.h"
#include "platform/RecordingWebBrowser.h"

namespace game {
namespace {

// Sends every event to the real sink and keeps a copy of what was sent since launch.
class RecordedAnalytics : public platform::Analytics {
public:
    // The parameter hides the member of the same name, so the move takes from the argument into
    // the member. Null is accepted and means there is nowhere to forward to.
    explicit RecordedAnalytics(std::unique_ptr<platform::Analytics> sink) : sink(std::move(sink)) {}
    void LogEvent(std::string name, std::vector<Param> params) override {
        // Forwarding must come before the recording, which moves name and params away.
        if (sink) sink->LogEvent(name, params);
        sent.LogEvent(std::move(name), std::move(params));
    }
    std::unique_ptr<platform::Analytics> sink;
    platform::MemoryAnalytics sent;
};

// Advances the simulated ad on unscaled time, so it plays while the game is frozen.
class AdsTicker : public engine::Subsystem {
public:
    // Only declared here: State holds an AdsTicker by value, and the body needs State complete.
    void BeginFrame() override;
};

// Each pointer is null until an install fills it and again after Shutdown; the accessors, the
// ticker and the automation roots test for that.
struct State {
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<RecordedAnalytics> analytics;
    std::unique_ptr<platform::SimulatedAds> ads;
    std::unique_ptr<platform::WebBrowser> browser;
    std::unique_ptr<platform::DeviceInfo> device;
    platform::DataDirLock folderLock;
    AdsTicker ticker;
};

// A function-local static, made on first use and alive until exit, so the ticker's address can
// stay on the frame loop across installs.
State& S() {
    static State s;
    return s;
}

void AdsTicker::BeginFrame() {
    // Skips the frame when there are no ads.
    if (S().ads) S().ads->Tick(engine::Time::unscaledDeltaTime);
}

// The store as the next full save would leave it: the manager's save runs into a copy held in
// memory, so the pending balances, selections and volumes show without touching the real store.
nlohmann::json PendingStore() {
    auto& s = S();
    // Before an install or after Shutdown the root reads as an empty object instead of failing.
    if (!s.store) return nlohmann::json::object();
    nlohmann::json now = s.store->Snapshot();
    if (!Mess::instance) return now;
    // Held through the base type so it can be swapped with s.store.
    std::unique_ptr<platform::KeyValueStore> copy = std::make_unique<platform::MemoryKeyValueStore>();
    for (const auto& [key, value] : now.items()) {
        // The order matters, since an integer also passes is_number: 7 is kept as an int and 0.5
        // as a float. Other kinds of value are left out of the copy.
        if (value.is_number_integer()) copy->SetInt(key, value.get<int>());
        else if (value.is_number()) copy->SetFloat(key, value.get<float>());
    }
    // From here to the second swap Services::Store() hands out the copy, so the save lands there.
    // With 100 stored and 140 pending under a key, the returned snapshot has 140 while the real
    // store still has 100.
    s.store.swap(copy);
    Mess::instance->Save();
    s.store.swap(copy);
    return copy->Snapshot();
}

void RegisterAutomation() {
    // The roots look State up when they are read, so they follow a later install or Shutdown
    // without being registered again.
    engine::Automation::RegisterRoot("store", PendingStore);
    engine::Automation::RegisterRoot("analytics", [] {
        return S().analytics ? S().analytics->sent.Events() : nlohmann::json::array();
    });
    engine::Automation::RegisterCommand(
        "ads", 1, 1, [](const engine::Automation::Args& args, const engine::CommandContext&) {
            auto fill = platform::SimulatedAds::ParseFill(args[0]);
            if (!fill) return engine::CommandResult::Fail("ads: expected fill, nofill or error, got " + args[0]);
            // Changes the ads now installed; a later install makes new ones with its own fill.
            Services::Ads().SetFill(*fill);
            return engine::CommandResult::Done();
        });
}

void InstallCommon(platform::AdsFill fill) {
    S().ads = std::make_unique<platform::SimulatedAds>(platform::SimulatedAdsDef{.fill = fill});
    // Taken off before being added, so installing twice without a Shutdown does not tick the ads
    // twice a frame.
    engine::FrameLoop::Remove(&S().ticker);
    engine::FrameLoop::Add(&S().ticker);
    RegisterAutomation();
}

// Tells the player what loading the save found, when it is anything but a plain load.
void PostStoreFindings(const platform::FileKeyValueStore& store) {
    using Result = platform::FileKeyValueStore::LoadResult;
    if (store.Loading() == Result::MovedAside)
        NoticeBoard::Post("Saved progress was damaged and has been set aside; starting afresh");
    else if (store.Loading() == Result::Unreadable)
        NoticeBoard::Post("Saved progress cannot be read (" + store.LoadProblem() + "); playing without saving");
}

}  // namespace

int Services::Install(const engine::AppOptions& options) {
    auto& s = S();
    std::string why;
    // Decided before any service is made: when another game has the folder, State stays as it was
    // and the caller gets the exit code.
    switch (s.folderLock.Acquire(options.dataDir, why)) {
        case platform::DataDirLock::Result::Held: break;
        case platform::DataDirLock::Result::HeldByOther:
            // Said before any window opens: the log line is the message.
            engine::Log::Info("Another Beatroll is already running on the data folder {}", options.dataDir);
            return folderInUseExitCode;
        case platform::DataDirLock::Result::Unavailable:
            // A folder that cannot hold a lock file cannot hold saves either; the store says so.
            engine::Log::Warning("data folder lock: {}; playing on without it", why);
            break;
    }
    auto store = std::make_unique<platform::FileKeyValueStore>(options.dataDir);
    // Both this and the check below need the file store's own type, and must run before the move
    // empties the local pointer.
    PostStoreFindings(*store);
    if (!store->CanSave()) NoticeBoard::Post(Mess::SaveProblemText(store->LastSaveError()));
    s.store = std::move(store);
    s.analytics = std::make_unique<RecordedAnalytics>(std::make_unique<platform::FileAnalytics>(options.dataDir));
    // A headless run has no desktop browser to open, so the requests are recorded.
    if (options.headless) s.browser = std::make_unique<platform::RecordingWebBrowser>();
    else s.browser = std::make_unique<platform::DesktopWebBrowser>();
    s.device = std::make_unique<platform::DeviceInfo>(platform::DeviceInfoDef{.model = options.deviceModel});
    // When ParseFill does not know the flag's word, value_or picks Fill, so a mistyped flag does
    // not stop the launch.
    InstallCommon(platform::SimulatedAds::ParseFill(GameFlags::Current().ads).value_or(platform::AdsFill::Fill));
    return 0;
}

void Services::InstallForTests() {
    auto& s = S();
    s.store = std::make_unique<platform::MemoryKeyValueStore>();
    // With no sink, events go only to the record that Sent() returns.
    s.analytics = std::make_unique<RecordedAnalytics>(nullptr);
    s.browser = std::make_unique<platform::RecordingWebBrowser>();
    s.device = std::make_unique<platform::DeviceInfo>();
    NoticeBoard::Reset();
    InstallCommon(platform::AdsFill::Fill);
}

void Services::Shutdown() {
    auto& s = S();
    // The ticker leaves the frame loop before the ads it advances are destroyed.
    engine::FrameLoop::Remove(&s.ticker);
    s.ads.reset();
    s.analytics.reset();  // the file sink writes what is queued before it closes
    s.browser.reset();
    s.device.reset();
    s.store.reset();
    // Comes last, once the objects that use files in the folder are destroyed. After
    // InstallForTests it runs with no lock taken.
    s.folderLock.Release();
}

// This and the accessors below return references into State, which end with Shutdown or the next
// install, so callers should ask again and not keep them.
platform::KeyValueStore& Services::Store() {
    assert(S().store && "services not installed");
    return *S().store;
}
platform::Analytics& Services::Analytics() {
    assert(S().analytics && "services not installed");
    return *S().analytics;
}
// Reads the in-memory record, so it works the same with or without a sink.
const platform::MemoryAnalytics& Services::Sent() {
    assert(S().analytics && "services not installed");
    return S().analytics->sent;
}
platform::SimulatedAds& Services::Ads() {
    assert(S().ads && "services not installed");
    return *S().ads;
}
platform::WebBrowser& Services::Browser() {
    assert(S().browser && "services not installed");
    return *S().browser;
}
platform::DeviceInfo& Services::Device() {
    assert(S().device && "services not installed");
    return *S().device;
}

}  // namespace game
