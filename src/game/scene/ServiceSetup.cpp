/*
 * Builds the platform services, owns them in one static State, and hands that State to Services as
 * the set it works from. Install takes the data folder lock first, then makes the store,
 * analytics, browser and device; InstallCommon adds the ads, hands the set in and puts the ad
 * ticker on the frame loop. InstallForTests fills the same slots with in-memory or recording
 * versions. Shutdown withdraws the set and the ticker before it destroys what they use, and lets
 * the folder go last.
 */
#include "game/scene/ServiceSetup.h"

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
    explicit RecordedAnalytics(std::unique_ptr<platform::Analytics> sink) : sink(std::move(sink)) {}
    void LogEvent(std::string name, std::vector<Param> params) override {
        // The sink is given copies first; the moves on the next line give name and params away, so
        // the two calls cannot change places. With a null sink, as in InstallForTests, the event
        // is recorded only.
        if (sink) sink->LogEvent(name, params);
        sent.LogEvent(std::move(name), std::move(params));
    }
    std::unique_ptr<platform::Analytics> sink;
    // Belongs to this object, so a new install starts with an empty record.
    platform::MemoryAnalytics sent;
};

// Advances the simulated ad on unscaled time, so it plays while the game is frozen.
class AdsTicker : public engine::Subsystem {
public:
    // Defined below S(), because the body needs the complete State, which itself holds an
    // AdsTicker.
    void BeginFrame() override;
};

// Owner of the services and also the Set given to Services, so the overrides look the pointers up
// at each call. A null pointer means not installed: before an install, after Shutdown, or when
// another game held the folder.
struct State : Services::Set {
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<RecordedAnalytics> analytics;
    std::unique_ptr<platform::SimulatedAds> ads;
    std::unique_ptr<platform::WebBrowser> browser;
    std::unique_ptr<platform::DeviceInfo> device;
    platform::DataDirLock folderLock;
    AdsTicker ticker;

    // Like the accessors below, needs an install first; the assert checks this only in builds
    // without NDEBUG.
    platform::KeyValueStore& Store() override {
        assert(store && "services not installed");
        return *store;
    }
    platform::Analytics& Analytics() override {
        assert(analytics && "services not installed");
        return *analytics;
    }
    const platform::MemoryAnalytics& Sent() override {
        assert(analytics && "services not installed");
        return analytics->sent;
    }
    platform::SimulatedAds& Ads() override {
        assert(ads && "services not installed");
        return *ads;
    }
    platform::WebBrowser& Browser() override {
        assert(browser && "services not installed");
        return *browser;
    }
    platform::DeviceInfo& Device() override {
        assert(device && "services not installed");
        return *device;
    }
};

// Built on the first call and kept until the process ends, so the addresses of the set and the
// ticker stay valid while they are registered elsewhere.
State& S() {
    static State s;
    return s;
}

void AdsTicker::BeginFrame() {
    if (S().ads) S().ads->Tick(engine::Time::unscaledDeltaTime);
}

// The store as the next full save would leave it: the manager's save runs into a copy held in
// memory, so the pending balances, selections and volumes show without touching the real store.
nlohmann::json PendingStore() {
    auto& s = S();
    if (!s.store) return nlohmann::json::object();
    nlohmann::json now = s.store->Snapshot();
    // Without a manager nothing can be pending, so the stored values are the answer.
    if (!Mess::instance) return now;
    // Declared by the interface type because swap needs two pointers of the same type.
    std::unique_ptr<platform::KeyValueStore> copy = std::make_unique<platform::MemoryKeyValueStore>();
    for (const auto& [key, value] : now.items()) {
        // Integers are tested first because is_number is true for them too: 3 goes in as an int,
        // 2.5 as a float. Values that are not numbers are not carried over.
        if (value.is_number_integer()) copy->SetInt(key, value.get<int>());
        else if (value.is_number()) copy->SetFloat(key, value.get<float>());
    }
    // While swapped, Store() returns the copy. If a key holds 10 and the save sets 25, the result
    // shows 25 and the real store keeps 10. The second swap restores the real store and leaves the
    // written one in copy.
    s.store.swap(copy);
    Mess::instance->Save();
    s.store.swap(copy);
    return copy->Snapshot();
}

void RegisterAutomation() {
    engine::Automation::RegisterRoot("store", PendingStore);
    engine::Automation::RegisterRoot("analytics", [] {
        return S().analytics ? S().analytics->sent.Events() : nlohmann::json::array();
    });
    engine::Automation::RegisterCommand(
        "ads", 1, 1, [](const engine::Automation::Args& args, const engine::CommandContext&) {
            auto fill = platform::SimulatedAds::ParseFill(args[0]);
            // An unknown word fails and leaves the current fill alone, unlike the launch flag in
            // Install, which falls back to Fill.
            if (!fill) return engine::CommandResult::Fail("ads: expected fill, nofill or error, got " + args[0]);
            Services::Ads().SetFill(*fill);
            return engine::CommandResult::Done();
        });
}

// Last step of both installs: the other services must already be in State, because HandIn passes
// on the whole set.
void InstallCommon(platform::AdsFill fill) {
    S().ads = std::make_unique<platform::SimulatedAds>(platform::SimulatedAdsDef{.fill = fill});
    Services::HandIn(&S());
    // Removing first keeps a repeated install from adding the ticker twice.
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

int ServiceSetup::Install(const engine::AppOptions& options) {
    auto& s = S();
    std::string why;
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
    // Asked while the local pointer still owns the store under its file type; the move below
    // leaves it null, and State knows the store only by its interface.
    PostStoreFindings(*store);
    // Checked apart from the load result, so one launch may post both notices.
    if (!store->CanSave()) NoticeBoard::Post(Mess::SaveProblemText(store->LastSaveError()));
    s.store = std::move(store);
    s.analytics = std::make_unique<RecordedAnalytics>(std::make_unique<platform::FileAnalytics>(options.dataDir));
    if (options.headless) s.browser = std::make_unique<platform::RecordingWebBrowser>();
    else s.browser = std::make_unique<platform::DesktopWebBrowser>();
    s.device = std::make_unique<platform::DeviceInfo>(platform::DeviceInfoDef{.model = options.deviceModel});
    InstallCommon(platform::SimulatedAds::ParseFill(GameFlags::Current().ads).value_or(platform::AdsFill::Fill));
    return 0;
}

void ServiceSetup::InstallForTests() {
    auto& s = S();
    s.store = std::make_unique<platform::MemoryKeyValueStore>();
    s.analytics = std::make_unique<RecordedAnalytics>(nullptr);
    s.browser = std::make_unique<platform::RecordingWebBrowser>();
    s.device = std::make_unique<platform::DeviceInfo>();
    NoticeBoard::Reset();
    InstallCommon(platform::AdsFill::Fill);
}

void ServiceSetup::Shutdown() {
    auto& s = S();
    Services::HandIn(nullptr);
    engine::FrameLoop::Remove(&s.ticker);
    s.ads.reset();
    s.analytics.reset();  // the file sink writes what is queued before it closes
    s.browser.reset();
    s.device.reset();
    s.store.reset();
    // Released after the store and the analytics log are gone, so another game cannot take the
    // folder while this one still has them open.
    s.folderLock.Release();
}

}  // namespace game
