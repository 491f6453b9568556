/*
 * Starts the built game binary as a separate process through the shell and judges it from outside,
 * by its exit code, its log and the pictures it leaves. Each test works in a temporary folder
 * named after its process id, so runs side by side do not mix their files.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/Bitmap.h"

namespace {

std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// std::system returns a wait status, not an exit code, so it has to be unpacked: a refused command
// line comes back as 2. A status that is no normal exit gives -1, which matches neither code the
// tests expect.
int RunCommand(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Starts the game in a real window on the current display, taps through the script and
// takes screenshots of the window's picture (the script's and --screenshot's at exit).
TEST(Window, OpensTapsAndTakesAScreenshot) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    auto dir = TempDir("beatroll-window-smoke");
    auto script = dir / "tap.script";
    auto shot = dir / "shot.png";
    auto atExit = dir / "exit.png";
    std::ofstream(script) << "frames 5\ntap 0.5 0.5\nframes 2\ndrag 0.2 0.6 0.8 0.6 0.1\nkey F1\nscreenshot "
                          << shot.string() << "\n";
    // Under the sanitizers the game's own leak check runs too, minus SDL's D-Bus connection.
    std::string command = std::string("LSAN_OPTIONS=suppressions=") + BEATROLL_TEST_DIR + "/app/lsan.supp \"" +
                          BEATROLL_BINARY + "\" --scene ui-gallery --frames 30 --window 540x1170 --script \"" +
                          script.string() + "\" --data-dir \"" + (dir / "data").string() + "\" --screenshot \"" +
                          atExit.string() + "\" > \"" +
                          (dir / "log.txt").string() + "\" 2>&1";
    // The command returns when the game has ended, so the log and both pictures are complete when
    // they are read.
    int code = RunCommand(command);
    std::ifstream logFile(dir / "log.txt");
    std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    // The log goes into the failure message because the folder is otherwise the only place the
    // game's output is kept.
    ASSERT_EQ(code, 0) << log;
    engine::Bitmap picture;
    ASSERT_TRUE(picture.Load(shot.string())) << log;
    EXPECT_EQ(picture.width, 540);
    EXPECT_EQ(picture.height, 1170);
    engine::Bitmap last;
    ASSERT_TRUE(last.Load(atExit.string())) << "--screenshot writes the last frame at exit\n" << log;
    EXPECT_EQ(last.width, 540);
    std::filesystem::remove_all(dir);
}

TEST(Window, BadWindowSizeIsRefusedWithUsage) {
    auto dir = TempDir("beatroll-window-bad");
    // The size needs an "x" between its numbers, as in 540x1170. Standard output is redirected
    // first so that 2>&1 sends errors to the same log.
    std::string command = std::string("\"") + BEATROLL_BINARY + "\" --window 540by1170 > \"" +
                          (dir / "log.txt").string() + "\" 2>&1";
    EXPECT_EQ(RunCommand(command), 2);
    std::filesystem::remove_all(dir);
}
