// Opens http and https pages with the desktop opener (xdg-open), started with fork and exec
// and an argument vector, so no shell ever reads the address.
#pragma once
#include "platform/WebBrowser.h"

#include <vector>

namespace platform {

struct DesktopWebBrowserDef {
    // The opener command; the address is appended as one more argument.
    std::vector<std::string> opener = {"xdg-open"};
    // Wait for the opener to exit and report its exit status (tests). Otherwise the opener
    // is detached so a browser it keeps running never blocks the frame or leaves a zombie.
    bool waitForOpener = false;
};

class DesktopWebBrowser : public WebBrowser {
public:
    explicit DesktopWebBrowser(DesktopWebBrowserDef def = {});
    bool Open(const std::string& url) override;

private:
    DesktopWebBrowserDef def;
};

}  // namespace platform
