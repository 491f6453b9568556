/*
 * Decides which addresses may be opened and makes refused or odd ones printable. Both work on
 * bytes and treat those below 0x20 and 0x7f as control characters.
 */
#include "platform/WebBrowser.h"

#include <algorithm>
#include <cctype>

namespace platform {

WebBrowser::~WebBrowser() = default;

bool WebBrowser::IsOpenableAddress(std::string_view url, std::string* why) {
    const auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    // Without the cast, bytes from 0x80 up could be negative and count as control characters.
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    if (url.empty()) return fail("empty address");
    if (std::any_of(url.begin(), url.end(), isControl)) return fail("control characters in address");
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) return fail("no http or https scheme");
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return fail("only http and https addresses are opened");
    if (url.size() == colon + 3) return fail("no host in address");
    return true;
}

std::string WebBrowser::Printable(std::string_view url) {
    // Counts input bytes; an escaped byte takes four characters, so the output can be longer.
    static constexpr size_t maxShown = 200;
    std::string out;
    for (const char c : url.substr(0, maxShown)) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            static constexpr char hex[] = "0123456789abcdef";
            // A newline comes out as \x0a.
            out += "\\x";
            out += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            out += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            out += c;
        }
    }
    if (url.size() > maxShown) out += "...";
    return out;
}

}  // namespace platform
