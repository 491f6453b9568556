/*
 * Notes the address first, then checks it, so refused ones stay visible.
 */
#include "platform/RecordingWebBrowser.h"

namespace platform {

bool RecordingWebBrowser::Open(const std::string& url) {
    requested.push_back(url);
    if (!IsOpenableAddress(url)) return false;
    opened.push_back(url);
    return true;
}

}  // namespace platform
