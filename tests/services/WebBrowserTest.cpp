/*
 * Runs the real desktop opener against a small shell script that records its arguments, so the
 * tests see exactly what an external program would receive. The fixture builds that script in a
 * fresh folder, each test opens addresses through it, and the record file is then compared with
 * the address or must be absent. Refused addresses are also given to the recording browser, which
 * has to apply the same rules. The last tests cover that recording browser and the defaults of the
 * device description.
 */
#include "ServicesTestDir.h"
#include "engine/core/Log.h"
#include "platform/DesktopWebBrowser.h"
#include "platform/DeviceInfo.h"
#include "platform/RecordingWebBrowser.h"

#include <sys/stat.h>

using platform::DesktopWebBrowser;
using services_test::FreshTestDir;
using services_test::ReadFile;
using services_test::WriteFile;

namespace {

// An opener that writes each of its arguments after the first on its own line into the
// file named by the first.
class RecordingOpener : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshTestDir();
        script = dir / "opener.sh";
        record = dir / "argv.txt";
        // The address is appended after the record path, so the script sees the path as its first
        // argument and the address next. An address split into words would give extra lines in the
        // record.
        WriteFile(script, "#!/bin/sh\nout=\"$1\"\nshift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out\"\n");
        ::chmod(script.c_str(), 0755);
    }
    DesktopWebBrowser Browser() const {
        // Waiting for the opener guarantees the record is fully written before a test reads it.
        return DesktopWebBrowser({.opener = {script.string(), record.string()}, .waitForOpener = true});
    }

    std::filesystem::path dir, script, record;
};

}  // namespace

TEST_F(RecordingOpener, ShellMetacharactersReachTheOpenerAsOneArgument) {
    // Were a shell to interpret this address, touch would create "pwned" and the redirect would
    // create "out".
    const std::string url = "https://example.com/a b?x=1&y=$(touch " + (dir / "pwned").string() +
                            ")`id`;ls|cat>" + (dir / "out").string() + " 'q' \"d\" \\ *#~";
    EXPECT_TRUE(Browser().Open(url));
    EXPECT_EQ(ReadFile(record), url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST_F(RecordingOpener, HttpAndHttpsAddressesOpen) {
    for (const std::string url : {"http://example.com", "HTTPS://example.com/privacy?lang=en#top"}) {
        EXPECT_TRUE(Browser().Open(url)) << url;
        EXPECT_EQ(ReadFile(record), url + "\n");
    }
}

TEST_F(RecordingOpener, OtherAddressesAreRefusedWithALogLine) {
    const std::vector<std::string> refused = {
        "file:///etc/passwd", "FILE:///etc/passwd", "javascript:alert(1)", "", "example.com",
        "//example.com", "ftp://example.com", "mailto:a@example.com", "http://", "http:example.com",
        "data:text/html,<b>x</b>", "https://example.com/\nrm -rf", std::string("https://a.com/\0b", 15),
        "https://example.com/\x7f", " https://example.com", "-https://example.com"};
    platform::RecordingWebBrowser recording;
    for (const std::string& url : refused) {
        // Capturing anew for each address ties the single expected line to that address. The
        // recording browser runs after the capture ends, so its logging is not counted.
        engine::Log::BeginCapture();
        EXPECT_FALSE(Browser().Open(url)) << url;
        const auto lines = engine::Log::EndCapture();
        ASSERT_EQ(lines.size(), 1u) << url;
        EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find('\n'), std::string::npos) << "log line must stay one line";
        EXPECT_FALSE(std::filesystem::exists(record)) << url;
        EXPECT_FALSE(recording.Open(url)) << url;
    }
    // Requests are kept even when refused, while opened holds accepted addresses only.
    EXPECT_EQ(recording.requested, refused);
    EXPECT_TRUE(recording.opened.empty());
}

TEST_F(RecordingOpener, FailingOrMissingOpenerReportsFailure) {
    engine::Log::BeginCapture();
    DesktopWebBrowser missing({.opener = {(dir / "no-such-opener").string()}, .waitForOpener = true});
    EXPECT_FALSE(missing.Open("https://example.com"));
    // Detached, the opener's start is still checked before Open returns.
    DesktopWebBrowser missingDetached({.opener = {(dir / "no-such-opener").string()}});
    EXPECT_FALSE(missingDetached.Open("https://example.com"));
    // The standard false command does nothing but exit with a non-zero status, so this failure
    // shows only by waiting for it.
    DesktopWebBrowser failing({.opener = {"false"}, .waitForOpener = true});
    EXPECT_FALSE(failing.Open("https://example.com"));
    const auto lines = engine::Log::EndCapture();
    EXPECT_EQ(lines.size(), 3u);
}

TEST(RecordingWebBrowser, RecordsWhatWouldOpen) {
    platform::RecordingWebBrowser browser;
    EXPECT_TRUE(browser.Open("https://beatroll.example/privacy"));
    EXPECT_EQ(browser.opened, std::vector<std::string>{"https://beatroll.example/privacy"});
}

TEST(DeviceInfo, DefaultsToDesktopWithUnknownLatency) {
    const platform::DeviceInfo device;
    EXPECT_EQ(device.Model(), "Desktop");
    EXPECT_FALSE(device.OutputLatencyKnown());
    EXPECT_EQ(platform::DeviceInfo({.model = "Pixel 7"}).Model(), "Pixel 7");
    EXPECT_EQ(platform::DeviceInfo({.model = ""}).Model(), "Desktop");
}
