#include "engine/core/DurableFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "engine/core/CachedFile.h"

namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& name) {
    auto dir = fs::temp_directory_path() / ("beatroll-durable-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

// Nested folders are made, the file replaced whole, and no temp file stays behind; a folder
// that cannot be made (a file stands in its way) is refused with errno and the path.
TEST(DurableFile, WritesWholeFilesAndSaysWhyNot) {
    const fs::path dir = FreshDir("write");
    const fs::path file = dir / "a" / "b" / "song.ogg";
    ASSERT_TRUE(engine::DurableFile::Write(file, "first"));
    ASSERT_TRUE(engine::DurableFile::Write(file, "second, longer"));
    EXPECT_EQ(Read(file), "second, longer");
    size_t entries = 0;
    for (const auto& f : fs::directory_iterator(file.parent_path())) entries += f.exists();
    EXPECT_EQ(entries, 1u);

    std::ofstream(dir / "blocker") << "x";
    engine::DurableFile::Failure failure;
    EXPECT_FALSE(engine::DurableFile::Write(dir / "blocker" / "cache" / "song.ogg", "x", &failure));
    EXPECT_EQ(failure.error, ENOTDIR);
    EXPECT_NE(failure.line.find("blocker"), std::string::npos) << failure.line;
    EXPECT_FALSE(engine::DurableFile::CreateFolders(dir / "blocker" / "deeper", &failure));
    EXPECT_EQ(failure.error, ENOTDIR);

    std::ofstream(dir / ("x.ogg" + std::string(engine::DurableFile::tempMarker) + "99-1")) << "left by a kill";
    engine::DurableFile::RemoveStaleTemps(dir);
    EXPECT_FALSE(fs::exists(dir / ("x.ogg" + std::string(engine::DurableFile::tempMarker) + "99-1")));
    EXPECT_TRUE(fs::exists(dir / "blocker"));
    fs::remove_all(dir);
}

TEST(DurableFile, ReasonsForThePlayer) {
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "disk full"}, {EDQUOT, "disk full"}, {EROFS, "read-only file system"},
        {ENOTDIR, "not a directory"}, {EACCES, "permission denied"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(engine::DurableFile::Reason(error), text) << error;
}

// The side record: good while length and time match; a touched file is checked by its
// checksum and kept; changed contents, a cut or a missing record are caught.
TEST(CachedFile, SideRecordTellsDamagedFromGood) {
    const fs::path dir = FreshDir("sealed");
    const fs::path file = dir / "song.ogg";
    using State = engine::CachedFile::State;
    EXPECT_EQ(engine::CachedFile::Quick(file), State::Missing);
    const std::string bytes(100003, 'a');
    ASSERT_TRUE(engine::DurableFile::Write(file, bytes));
    EXPECT_EQ(engine::CachedFile::Quick(file), State::Verify);  // no record yet
    EXPECT_FALSE(engine::CachedFile::Full(file));
    ASSERT_TRUE(engine::CachedFile::Seal(file, bytes));
    EXPECT_EQ(engine::CachedFile::Quick(file), State::Good);
    EXPECT_EQ(engine::CachedFile::ChecksumOfFile(file), engine::CachedFile::Checksum(bytes));

    // Touched: the checksum still matches, and the record follows the new time.
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(2));
    EXPECT_EQ(engine::CachedFile::Quick(file), State::Verify);
    EXPECT_TRUE(engine::CachedFile::Full(file));
    EXPECT_EQ(engine::CachedFile::Quick(file), State::Good);

    // Same length, other bytes, other time: the checksum refuses it.
    std::string other = bytes;
    other[5000] = 'b';
    std::ofstream(file, std::ios::binary) << other;
    EXPECT_EQ(engine::CachedFile::Quick(file), State::Verify);
    EXPECT_FALSE(engine::CachedFile::Full(file));
    // Cut short, and empty.
    std::ofstream(file, std::ios::binary) << bytes.substr(0, 10);
    EXPECT_FALSE(engine::CachedFile::Full(file));
    std::ofstream(file, std::ios::binary | std::ios::trunc).close();
    EXPECT_EQ(engine::CachedFile::Quick(file), State::Missing);
    // A damaged side record is no record.
    ASSERT_TRUE(engine::DurableFile::Write(file, bytes));
    ASSERT_TRUE(engine::CachedFile::Seal(file));
    std::ofstream(file.string() + engine::CachedFile::suffix) << "beatroll-sum 1 -5 x";
    EXPECT_FALSE(engine::CachedFile::HasRecord(file));
    EXPECT_EQ(engine::CachedFile::Quick(file), State::Verify);
    engine::CachedFile::Remove(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + engine::CachedFile::suffix));
    fs::remove_all(dir);
}
