// Opens a web page in the desktop's browser. Only http and https addresses are opened;
// anything else is refused with a log line.
#pragma once
#include <string>
#include <string_view>

namespace platform {

class WebBrowser {
public:
    virtual ~WebBrowser();
    // False when the address is refused or the opener could not be started.
    virtual bool Open(const std::string& url) = 0;

    // An http:// or https:// address with something after the scheme and no control
    // characters; otherwise false with the reason in why.
    static bool IsOpenableAddress(std::string_view url, std::string* why = nullptr);
    // The address made safe to print in one log line.
    static std::string Printable(std::string_view url);
};

}  // namespace platform
