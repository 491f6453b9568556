/*
 * Exercises FileKeyValueStore on real files: values are set in memory, Save writes them, and
 * another store built on the same folder shows what the next launch would read. Loading happens in
 * the constructor, so a damaged, locked or special file has to be in place before the store is
 * built. The tests then ask the store how loading went and look at the folder itself for moved
 * files, temp files and unchanged bytes. Log capture is wrapped closely around the calls whose
 * messages are counted.
 */
#include "ServicesTestDir.h"
#include "engine/core/Log.h"
#include "platform/FileKeyValueStore.h"

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <cmath>
#include <fcntl.h>
#include <latch>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using platform::FileKeyValueStore;
using services_test::FreshTestDir;
using services_test::ReadFile;
using services_test::WriteFile;

namespace {

// Every file in dir whose name starts with prefix.
std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& dir, const std::string& prefix) {
    // Looks at the folder's direct entries only, and throws if the folder does not exist.
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    return found;
}

// What every temp file's name starts with.
std::string TempPrefix() { return std::string(FileKeyValueStore::FileName) + FileKeyValueStore::TempSuffix; }

// Values picked for what a careless round trip would lose: both ends of the int range, a negative
// number, a decimal with no exact binary form, a whole float and a very small one. Nothing is
// saved here; the caller does that.
void FillSample(platform::KeyValueStore& store) {
    store.SetInt("coins", 1250);
    store.SetInt("gems", -3);
    store.SetInt("highscore12", std::numeric_limits<int>::max());
    store.SetInt("map-1Bought", std::numeric_limits<int>::min());
    store.SetFloat("soundVolume", 0.8f);
    store.SetFloat("musicVolume", 1.0f);  // a whole number must stay a float
    store.SetFloat("tiny", 1e-30f);
}

}  // namespace

TEST(Store, RoundTripAcrossReloadKeepsValuesAndTypes) {
    const auto dir = FreshTestDir();
    nlohmann::json before;
    {
        FileKeyValueStore store(dir);
        FillSample(store);
        before = store.Snapshot();
        ASSERT_TRUE(store.Save());
    }
    FileKeyValueStore reloaded(dir);
    EXPECT_TRUE(reloaded.MovedAsidePath().empty());
    EXPECT_EQ(reloaded.GetInt("coins"), 1250);
    EXPECT_EQ(reloaded.GetInt("gems"), -3);
    EXPECT_EQ(reloaded.GetInt("highscore12"), std::numeric_limits<int>::max());
    EXPECT_EQ(reloaded.GetInt("map-1Bought"), std::numeric_limits<int>::min());
    EXPECT_EQ(reloaded.GetFloat("soundVolume"), 0.8f);
    EXPECT_EQ(reloaded.GetFloat("musicVolume"), 1.0f);
    EXPECT_EQ(reloaded.GetFloat("tiny"), 1e-30f);
    // A float key read as an int (and the other way round) is not that type: the default.
    EXPECT_EQ(reloaded.GetInt("musicVolume", 7), 7);
    // Coins holds the int 1250, yet the float read gives 2.5: a stored value is not converted to
    // the type asked for.
    EXPECT_EQ(reloaded.GetFloat("coins", 2.5f), 2.5f);

    const nlohmann::json after = reloaded.Snapshot();
    EXPECT_EQ(after, before);
    // The comparison above cannot show a changed type, because this library treats 1 and 1.0 as
    // equal. The types are therefore checked on their own.
    EXPECT_TRUE(after["musicVolume"].is_number_float());
    EXPECT_TRUE(after["coins"].is_number_integer());
    EXPECT_EQ(after["soundVolume"].get<double>(), 0.8);  // written as 0.8, not 0.800000011920929
}

TEST(Store, AbsentKeysReadTheirDefaults) {
    const auto dir = FreshTestDir();
    FileKeyValueStore store(dir);
    // Asked before any Save, so the answer comes from the probe made while the store was built.
    EXPECT_TRUE(store.CanSave());
    EXPECT_TRUE(FilesStartingWith(dir, TempPrefix()).empty()) << "the probe leaves nothing behind";
    EXPECT_FALSE(store.HasKey("tutorialPlayed"));
    EXPECT_EQ(store.GetInt("coins"), 0);
    EXPECT_EQ(store.GetInt("currMap", 4), 4);
    EXPECT_EQ(store.GetFloat("soundVolume", 0.8f), 0.8f);
    EXPECT_EQ(store.Snapshot(), nlohmann::json::object());

    store.SetInt("tutorialPlayed", 1);
    store.SetInt("coins", 5);
    // Deleted before the first save, so the key must be missing from the file as well as from
    // memory.
    store.DeleteKey("tutorialPlayed");
    ASSERT_TRUE(store.Save());
    FileKeyValueStore reloaded(dir);
    EXPECT_FALSE(reloaded.HasKey("tutorialPlayed"));
    EXPECT_EQ(reloaded.GetInt("tutorialPlayed", -1), -1);
    EXPECT_TRUE(reloaded.HasKey("coins"));
}

TEST(Store, ChangesReachTheDiskOnlyOnSave) {
    const auto dir = FreshTestDir();
    {
        FileKeyValueStore store(dir);
        store.SetInt("coins", 10);
        ASSERT_TRUE(store.Save());
        store.SetInt("coins", 99);
        // The block ends without a Save. The destructor must not write, so the next store still
        // reads the int 10.
        store.SetFloat("coins", 3.5f);  // the key changes type as well
    }
    FileKeyValueStore reloaded(dir);
    EXPECT_EQ(reloaded.GetInt("coins"), 10);
    reloaded.SetFloat("coins", 3.5f);
    ASSERT_TRUE(reloaded.Save());
    FileKeyValueStore again(dir);
    // The new type must replace the old entry: a file that lists one key under both ints and
    // floats counts as damaged, as the KeyOfBothTypes case below shows.
    EXPECT_EQ(again.GetFloat("coins"), 3.5f);
    EXPECT_FALSE(again.Snapshot()["coins"].is_number_integer());
}

TEST(Store, SaveCreatesAMissingDataDir) {
    const auto dir = FreshTestDir() / "not" / "yet";
    // Building the store on a missing folder is allowed. Two levels are missing here, so Save has
    // to create the parents too.
    FileKeyValueStore store(dir);
    store.SetInt("gems", 2);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(FileKeyValueStore(dir).GetInt("gems"), 2);
}

// A NaN would be written as null and the next launch would lose the whole file.
TEST(Store, NonFiniteFloatIsRefusedAndTheFileStaysLoadable) {
    const auto dir = FreshTestDir();
    {
        FileKeyValueStore store(dir);
        store.SetFloat("musicVolume", 0.6f);
        engine::Log::BeginCapture();
        store.SetFloat("musicVolume", std::nanf(""));
        store.SetFloat("soundVolume", std::numeric_limits<float>::infinity());
        const auto lines = engine::Log::EndCapture();
        // One message for each refused value.
        EXPECT_EQ(lines.size(), 2u);
        // A refused value changes nothing: the earlier 0.6 stays, and a key that had no value
        // remains absent.
        EXPECT_EQ(store.GetFloat("musicVolume"), 0.6f);
        EXPECT_FALSE(store.HasKey("soundVolume"));
        ASSERT_TRUE(store.Save());
    }
    FileKeyValueStore reloaded(dir);
    EXPECT_TRUE(reloaded.MovedAsidePath().empty());
    EXPECT_EQ(reloaded.GetFloat("musicVolume"), 0.6f);
}

// Tries each shorter length of a good file, from 0 bytes up to one byte less than the whole. There
// are two allowed outcomes, all the values or an empty store with the file moved aside; a partly
// loaded store is never accepted.
TEST(Store, FileCutAtEveryByteEitherLoadsOrIsMovedAside) {
    const auto sourceDir = FreshTestDir();
    nlohmann::json full;
    {
        FileKeyValueStore store(sourceDir);
        FillSample(store);
        full = store.Snapshot();
        ASSERT_TRUE(store.Save());
    }
    const std::string bytes = ReadFile(sourceDir / FileKeyValueStore::FileName);
    // Makes sure the sample really was written, so that the loop below has enough cuts to try.
    ASSERT_GT(bytes.size(), 50u);

    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        // A folder for each cut keeps a file moved aside by one round out of the checks of the
        // next.
        const auto dir = FreshTestDir("-cut" + std::to_string(cut));
        const std::string prefix = bytes.substr(0, cut);
        WriteFile(dir / FileKeyValueStore::FileName, prefix);

        engine::Log::BeginCapture();
        FileKeyValueStore store(dir);
        const auto lines = engine::Log::EndCapture();
        if (store.MovedAsidePath().empty()) {
            // Only the trailing newline can go without damage.
            EXPECT_EQ(store.Snapshot(), full);
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(store.Snapshot(), nlohmann::json::object());
            EXPECT_FALSE(std::filesystem::exists(dir / FileKeyValueStore::FileName));
            // Moving aside must keep the bytes exactly, so that whatever is left of the player's
            // save can still be looked at.
            EXPECT_EQ(ReadFile(store.MovedAsidePath()), prefix);
            EXPECT_EQ(store.MovedAsidePath().parent_path(), dir);
            EXPECT_EQ(lines.size(), 1u);
        }
        std::filesystem::remove_all(dir);
    }
}

// One damaged file: name becomes the test's suffix, so it has to be unique and made of letters and
// digits, and text is the whole content of the file. As a C string, text ends at its first zero
// byte.
struct DamagedCase {
    const char* name;
    const char* text;
};

// GoogleTest finds this by argument type and prints the case's name; without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class StoreDamaged : public ::testing::TestWithParam<DamagedCase> {};

// Runs once per entry of the list below. Whatever the damage, the outcome is the same: one
// message, an empty store, the old bytes under a new name, and a folder that can be saved to
// again.
TEST_P(StoreDamaged, IsMovedAsideAndTheStoreStartsEmpty) {
    const auto dir = FreshTestDir();
    WriteFile(dir / FileKeyValueStore::FileName, GetParam().text);

    engine::Log::BeginCapture();
    FileKeyValueStore store(dir);
    const auto lines = engine::Log::EndCapture();

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("damaged"), std::string::npos) << lines[0];
    EXPECT_EQ(store.Snapshot(), nlohmann::json::object());
    // Searched on disk rather than taken from MovedAsidePath, which proves that exactly one such
    // file exists and that the store reports its real name.
    const auto bad = FilesStartingWith(dir, std::string(FileKeyValueStore::FileName) + ".bad-");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0], store.MovedAsidePath());
    EXPECT_EQ(ReadFile(bad[0]), GetParam().text);

    // The next save writes a good file in its place.
    store.SetInt("coins", 3);
    ASSERT_TRUE(store.Save());
    FileKeyValueStore reloaded(dir);
    EXPECT_TRUE(reloaded.MovedAsidePath().empty());
    EXPECT_EQ(reloaded.GetInt("coins"), 3);
}

// One bad entry condemns the whole file, even when the rest is valid JSON. The version must be
// present and equal 1. Ints must be whole numbers within 32 bits, so 3000000000 is refused because
// the largest is 2147483647, and 1e300 is refused because a float ends near 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Store, StoreDamaged,
    ::testing::Values(DamagedCase{"Empty", ""}, DamagedCase{"NotJson", "coins=3"},
                      DamagedCase{"Binary", "\x01\xff\xfe{"},
                      DamagedCase{"Array", "[1, 2]"},
                      DamagedCase{"NoVersion", R"({"ints": {"coins": 3}})"},
                      DamagedCase{"FutureVersion", R"({"version": 2, "ints": {}})"},
                      DamagedCase{"IntsNotObject", R"({"version": 1, "ints": [3]})"},
                      DamagedCase{"IntHoldsText", R"({"version": 1, "ints": {"coins": "3"}})"},
                      DamagedCase{"IntHoldsFraction", R"({"version": 1, "ints": {"coins": 3.5}})"},
                      DamagedCase{"IntTooLarge", R"({"version": 1, "ints": {"coins": 3000000000}})"},
                      DamagedCase{"IntTooSmall", R"({"version": 1, "ints": {"coins": -3000000000}})"},
                      DamagedCase{"FloatHoldsNull", R"({"version": 1, "floats": {"soundVolume": null}})"},
                      DamagedCase{"FloatOutOfRange", R"({"version": 1, "floats": {"soundVolume": 1e300}})"},
                      DamagedCase{"KeyOfBothTypes",
                                  R"({"version": 1, "ints": {"coins": 1}, "floats": {"coins": 1.5}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Store, UnreadableFileIsLeftAloneWithOneWarning) {
    const auto dir = FreshTestDir();
    std::filesystem::create_directory(dir / FileKeyValueStore::FileName);  // reading it fails
    engine::Log::BeginCapture();
    FileKeyValueStore store(dir);
    const auto lines = engine::Log::EndCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("warning"), std::string::npos) << lines[0];
    EXPECT_TRUE(store.MovedAsidePath().empty());
    store.SetInt("coins", 1);
    // A file that could not be read may still hold good progress, so saving stays off instead of
    // replacing it.
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(std::filesystem::is_directory(dir / FileKeyValueStore::FileName));
}

TEST(Store, CrashBetweenWriteAndRenameLeavesTheOldFile) {
    const auto dir = FreshTestDir();
    const auto file = dir / FileKeyValueStore::FileName;
    {
        FileKeyValueStore store(dir);
        store.SetInt("coins", 100);
        ASSERT_TRUE(store.Save());
    }
    // Kept as raw bytes, so the check after the crash also catches a file rewritten with equal
    // values.
    const std::string oldBytes = ReadFile(file);
    {
        FileKeyValueStore store(dir);
        store.SetInt("coins", 999);
        store.SetFloat("soundVolume", 0.1f);
        // Makes Save stop after writing the temp file, as if the process had died there. Save then
        // returns false and the temp file stays behind.
        store.SimulateCrashBeforeRename(true);
        EXPECT_FALSE(store.Save());
    }
    EXPECT_EQ(ReadFile(file), oldBytes);
    const auto temps = FilesStartingWith(dir, TempPrefix());
    ASSERT_EQ(temps.size(), 1u);  // the new contents were written, not renamed

    // The next launch reads the old file and removes the stray temp file.
    FileKeyValueStore relaunched(dir);
    EXPECT_TRUE(relaunched.MovedAsidePath().empty());
    EXPECT_FALSE(std::filesystem::exists(temps[0]));
    // Neither the changed coins nor the new soundVolume may show through: a save counts as a whole
    // once renamed, or not at all.
    EXPECT_EQ(relaunched.GetInt("coins"), 100);
    EXPECT_FALSE(relaunched.HasKey("soundVolume"));
    relaunched.SetInt("coins", 101);
    ASSERT_TRUE(relaunched.Save());
    EXPECT_TRUE(FilesStartingWith(dir, TempPrefix()).empty());
    EXPECT_EQ(FileKeyValueStore(dir).GetInt("coins"), 101);
}

// Two games on one data folder save different progress at the same time while a third keeps
// launching: every save succeeds, every launch finds one whole save, and the folder ends
// with one writer's contents and no temp files.
TEST(Store, ConcurrentWritersNeverMixTheirSaves) {
    const auto dir = FreshTestDir();
    // The two contents differ in length, 1500 and 1700 scores, and in the value of each key:
    // highscore10 is 70 in one and 71 in the other. Any blend of the two, or a longer file with a
    // shorter one written over its start, therefore matches neither.
    const auto fill = [](platform::KeyValueStore& store, int content) {
        for (int k = 0; k < 1500 + 200 * content; ++k) store.SetInt("highscore" + std::to_string(k), k * 7 + content);
        store.SetInt("coins", 1000 + content);
        store.SetFloat("soundVolume", 0.1f * static_cast<float>(content + 1));
    };
    // Built with the memory store, so the expected contents do not depend on the file code under
    // test.
    nlohmann::json expected[2];
    for (int c = 0; c < 2; ++c) {
        platform::MemoryKeyValueStore memory;
        fill(memory, c);
        expected[c] = memory.Snapshot();
    }
    {
        // Gives launches something whole to find before either writer has saved, and it equals
        // expected[0], so they accept it.
        FileKeyValueStore initial(dir);
        fill(initial, 0);
        ASSERT_TRUE(initial.Save());
    }

    // Both writers load the same saved state before either saves, so each of their saves is
    // exactly one content; a writer built after the other's first save would load that save
    // and write the union of the two. They start saving together.
    constexpr int savesEach = 30;
    std::vector<std::unique_ptr<FileKeyValueStore>> stores;
    for (int c = 0; c < 2; ++c) {
        stores.push_back(std::make_unique<FileKeyValueStore>(dir));
        // Content 1 covers all the keys loaded from content 0, so it leaves no remainder. The
        // other way round, filling content 0 over a loaded content 1 would keep the 200 extra
        // scores.
        fill(*stores.back(), c);
        ASSERT_EQ(stores.back()->Snapshot(), expected[c]);
    }
    // Shared between threads, hence atomic. Failures are only counted in the writers and checked
    // on the main thread after they have ended.
    std::atomic<int> writersLeft{2}, failedSaves{0};
    // Three parties: both writers and this thread, so the launches begin together with the saves.
    std::latch go(3);
    std::vector<std::thread> writers;
    for (int c = 0; c < 2; ++c)
        writers.emplace_back([&, c] {
            go.arrive_and_wait();
            for (int i = 0; i < savesEach; ++i)
                if (!stores[c]->Save()) ++failedSaves;
            // Counted down after the last save, so the launching loop runs for as long as either
            // writer may still be writing.
            --writersLeft;
        });
    go.arrive_and_wait();
    int launches = 0, damagedLaunches = 0, strangeLaunches = 0;
    while (writersLeft > 0) {
        // Building a store also clears stray temp files, so this launch must spare the one a
        // writer is filling; removing it would make that writer's rename fail and show up in
        // failedSaves.
        FileKeyValueStore launch(dir);
        ++launches;
        if (!launch.MovedAsidePath().empty()) ++damagedLaunches;
        else if (launch.Snapshot() != expected[0] && launch.Snapshot() != expected[1]) ++strangeLaunches;
    }
    // Joined before the checks, so the counters are final and no thread still uses the stores.
    for (auto& writer : writers) writer.join();

    EXPECT_EQ(failedSaves, 0);
    EXPECT_EQ(damagedLaunches, 0) << "of " << launches;
    EXPECT_EQ(strangeLaunches, 0) << "of " << launches;
    FileKeyValueStore after(dir);
    EXPECT_TRUE(after.MovedAsidePath().empty());
    // Which writer renames last is not fixed, so either content is right, as long as it is whole.
    EXPECT_TRUE(after.Snapshot() == expected[0] || after.Snapshot() == expected[1]);
    EXPECT_TRUE(FilesStartingWith(dir, TempPrefix()).empty());
}

// At launch, temp files nobody writes any more go; one another game holds locked while it
// writes stays, and so does anything not named like a temp file.
TEST(Store, LaunchRemovesOnlyAbandonedTempFiles) {
    const auto dir = FreshTestDir();
    {
        FileKeyValueStore store(dir);
        store.SetInt("coins", 7);
        ASSERT_TRUE(store.Save());
    }
    // Abandoned means that no one holds a lock on the file; the numbers in the name do not decide
    // it. This file and the one in use are named alike and differ only in the lock.
    const auto abandoned = dir / (TempPrefix() + "-999999-3");
    // The bare prefix with no numbers after it is cleaned up too.
    const auto olderName = dir / TempPrefix();
    const auto inUse = dir / (TempPrefix() + "-999998-0");
    const auto other = dir / "progress.json.bad-1";
    // All four hold the same cut-off JSON, so their content cannot be what decides which ones go.
    for (const auto& file : {abandoned, olderName, inUse, other}) WriteFile(file, R"({"version": 1, "ints": {"co)");
    const int writerFd = ::open(inUse.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writerFd, 0);
    // flock belongs to the open file, not to the process, so the store's own attempt to lock this
    // file is turned away even though both run in this process.
    ASSERT_EQ(::flock(writerFd, LOCK_EX), 0);

    FileKeyValueStore launch(dir);
    EXPECT_TRUE(launch.MovedAsidePath().empty());
    EXPECT_EQ(launch.GetInt("coins"), 7);
    EXPECT_FALSE(std::filesystem::exists(abandoned));
    EXPECT_FALSE(std::filesystem::exists(olderName));
    EXPECT_TRUE(std::filesystem::exists(inUse));
    EXPECT_TRUE(std::filesystem::exists(other));

    ::close(writerFd);  // that writer died without renaming its file
    FileKeyValueStore next(dir);
    EXPECT_FALSE(std::filesystem::exists(inUse));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(next.GetInt("coins"), 7);
}

// A FIFO, an endless device or a folder named progress.json is no save: loading neither blocks
// nor reads without end, nothing is moved aside, and the store never saves over it.
TEST(Store, ASpecialFileIsNeitherReadNorReplaced) {
    struct Case {
        const char* name;
        // Returns void because ASSERT_EQ, used in the fifo case, leaves its function with a plain
        // return.
        std::function<void(const std::filesystem::path&)> make;
        // What must still be at the path at the end. The two device cases expect the link itself,
        // not the device it leads to.
        std::filesystem::file_type type;
    };
    const std::vector<Case> cases = {
        {"fifo", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, std::filesystem::file_type::fifo},
        {"zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, std::filesystem::file_type::symlink},
        {"urandom", [](const auto& p) { std::filesystem::create_symlink("/dev/urandom", p); },
         std::filesystem::file_type::symlink},
        {"folder", [](const auto& p) { std::filesystem::create_directory(p); }, std::filesystem::file_type::directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = FreshTestDir(c.name);
        const auto file = dir / FileKeyValueStore::FileName;
        c.make(file);
        // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a
        // store that simply opened and read the path would hang here instead of failing a check.
        FileKeyValueStore store(dir);
        EXPECT_EQ(store.Loading(), FileKeyValueStore::LoadResult::Unreadable);
        EXPECT_FALSE(store.LoadProblem().empty());
        EXPECT_TRUE(store.MovedAsidePath().empty());
        store.SetInt("coins", 5);
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(store.LastSaveError(), 0) << "not a failure to report again: saving is off";
        // symlink_status does not follow links, so a link replaced by a regular file would be
        // noticed.
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), c.type);
        // The final dot leaves out progress.json itself and finds names built on it, such as a
        // moved-aside ".bad-" file.
        EXPECT_TRUE(FilesStartingWith(dir, std::string(FileKeyValueStore::FileName) + ".").empty());
    }
}

// A save larger than any the game writes is set aside without being read into memory.
TEST(Store, AnOversizedSaveIsSetAside) {
    const auto dir = FreshTestDir();
    // Valid JSON followed by spaces, which a parser would accept. Its size, the limit plus the
    // length of the text, is the only reason to refuse it.
    WriteFile(dir / FileKeyValueStore::FileName,
              R"({"version": 1, "ints": {"coins": 5}})" + std::string(FileKeyValueStore::MaxFileBytes, ' '));
    FileKeyValueStore store(dir);
    EXPECT_EQ(store.Loading(), FileKeyValueStore::LoadResult::MovedAside);
    EXPECT_FALSE(store.HasKey("coins"));
    EXPECT_FALSE(store.MovedAsidePath().empty());
}

// A save the process may not read is left as it is, not set aside and replaced by defaults.
TEST(Store, AnUnreadableSaveIsLeftAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const auto dir = FreshTestDir();
    const auto file = dir / FileKeyValueStore::FileName;
    WriteFile(file, R"({"version": 1, "ints": {"coins": 5}})");
    // Takes away read permission while the folder stays writable, so the store could rename or
    // replace the file and must choose not to.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    FileKeyValueStore store(dir);
    EXPECT_EQ(store.Loading(), FileKeyValueStore::LoadResult::Unreadable);
    // The system's error code is kept, so a caller can tell missing permission from other reasons.
    EXPECT_EQ(store.LoadError(), EACCES);
    EXPECT_TRUE(store.MovedAsidePath().empty());
    EXPECT_FALSE(store.Save());
    // Permission is given back first, since ReadFile runs as the same user and could not open the
    // file either.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadFile(file), R"({"version": 1, "ints": {"coins": 5}})");
}

// A data folder that is a file: loading finds no save, and every save fails with the reason.
TEST(Store, SavesIntoAFileInsteadOfAFolderFailWithTheirReason) {
    const auto dir = FreshTestDir();
    WriteFile(dir / "not-a-folder", "x");
    FileKeyValueStore store(dir / "not-a-folder");
    // A path that leads through a regular file cannot contain a save, so this counts as missing
    // and not as unreadable.
    EXPECT_EQ(store.Loading(), FileKeyValueStore::LoadResult::Missing);
    EXPECT_FALSE(store.CanSave());
    // The reason is known before the first Save, from the check made while the store was built.
    // The failed Save below must report the same one.
    EXPECT_EQ(store.LastSaveError(), ENOTDIR);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(store.LastSaveError(), ENOTDIR);
    // The file standing where the folder should be must not be removed to make room for one.
    EXPECT_EQ(ReadFile(dir / "not-a-folder"), "x");
}
