// The web browser test double: records every address it was asked to open and refuses
// the same addresses the desktop browser refuses.
#pragma once
#include "platform/WebBrowser.h"

#include <vector>

namespace platform {

class RecordingWebBrowser : public WebBrowser {
public:
    bool Open(const std::string& url) override;

    // Every address asked for, refused ones included.
    std::vector<std::string> requested;
    // The addresses that would have been opened.
    std::vector<std::string> opened;
};

}  // namespace platform
