#include "platform/DesktopWebBrowser.h"

#include "engine/core/Log.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// Waits for a child, retrying on signals; its exit status, or -1.
int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

DesktopWebBrowser::DesktopWebBrowser(DesktopWebBrowserDef d) : def(std::move(d)) {
    assert(!def.opener.empty() && !def.opener.front().empty());
}

bool DesktopWebBrowser::Open(const std::string& url) {
    std::string why;
    if (!IsOpenableAddress(url, &why)) {
        engine::Log::Warning("Web browser: refused to open \"{}\": {}", Printable(url), why);
        return false;
    }
    // Everything the child needs is built before fork: after it only exec-safe calls run.
    std::vector<std::string> args = def.opener;
    args.push_back(url);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The exec-failure pipe is close-on-exec: EOF means the opener started, an errno means it did not.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        engine::Log::Error("Web browser: cannot start {}: {}", def.opener.front(), std::strerror(errno));
        return false;
    }
    const bool detach = !def.waitForOpener;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (detach) {
            // The intermediate child exits at once; the opener is adopted by init.
            const pid_t grandchild = ::fork();
            if (grandchild < 0) {
                const int error = errno;
                [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &error, sizeof error);
                ::_exit(127);
            }
            if (grandchild > 0) ::_exit(0);
            ::setsid();
        }
        ::execvp(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        engine::Log::Error("Web browser: cannot start {}: {}", def.opener.front(), std::strerror(errno));
        ::close(pipeFds[0]);
        return false;
    }
    int execError = 0;
    ssize_t got = 0;
    do got = ::read(pipeFds[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    const int status = WaitFor(child);
    if (got == static_cast<ssize_t>(sizeof execError)) {
        engine::Log::Error("Web browser: cannot start {}: {}", def.opener.front(), std::strerror(execError));
        return false;
    }
    if (def.waitForOpener && status != 0) {
        engine::Log::Info("Web browser: {} exited with status {}", def.opener.front(), status);
        return false;
    }
    return true;
}

}  // namespace platform
