#include "ServicesTestDir.h"
#include "platform/DataDirLock.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using platform::DataDirLock;
using services_test::FreshTestDir;

namespace {

// What Acquire gives in a child process (another game): its result as the exit status.
// With dieHolding the child is killed by SIGKILL while it holds the lock.
int AcquireInChild(const std::filesystem::path& dir, bool dieHolding = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        DataDirLock lock;
        std::string why;
        const auto result = lock.Acquire(dir, why);
        if (dieHolding) ::raise(SIGKILL);
        ::_exit(static_cast<int>(result));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(DataDirLock, OneGamePerFolderAndAKilledGameHoldsNothing) {
    const auto dir = FreshTestDir();
    EXPECT_EQ(AcquireInChild(dir / "data", true), -1);  // killed while holding it (and made the folder)
    DataDirLock lock;
    std::string why;
    ASSERT_EQ(lock.Acquire(dir / "data", why), DataDirLock::Result::Held) << why;
    EXPECT_EQ(AcquireInChild(dir / "data"), static_cast<int>(DataDirLock::Result::HeldByOther));
    EXPECT_EQ(AcquireInChild(dir / "other"), static_cast<int>(DataDirLock::Result::Held));
    lock.Release();
    EXPECT_EQ(AcquireInChild(dir / "data"), static_cast<int>(DataDirLock::Result::Held));
}

TEST(DataDirLock, AFolderThatIsAFileHoldsNoLock) {
    const auto dir = FreshTestDir();
    services_test::WriteFile(dir / "file", "x");
    DataDirLock lock;
    std::string why;
    EXPECT_EQ(lock.Acquire(dir / "file", why), DataDirLock::Result::Unavailable);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(lock.Holds());
}
