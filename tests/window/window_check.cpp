// Checks a screenshot of the real-window session against where the game said things stand
// (the `locate` files its script writes), and gives the driver the pixel to press.
//   window_check point LOCATE               the centre to press, in window pixels; fails unless
//                                           the target is on screen and a press there reaches it
//   window_check ball SHOT LOCATE           the ball's box stands out from the road around it
//   window_check text SHOT LOCATE           the text's box holds glyphs (ink on its background)
//   window_check panel SHOT LOCATE BASE     a white panel covers the box, which BASE does not show
//   window_check drawn SHOT LOCATE BASE     the box shows something (buttons) that BASE does not
// Every check prints its figures; exit code 0 when it holds, 1 when not, 2 on bad input.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "window/ShotRegions.h"

using namespace window_check;

namespace {

struct Located {
    std::string ref, kind, why;
    bool onScreen = false, clickable = false;
    Region box;
    float cx = 0.0f, cy = 0.0f;
};

bool ReadLocated(const std::string& path, Located& out, std::string& error) {
    std::ifstream f(path);
    if (!f) return (error = path + ": cannot read", false);
    nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return (error = path + ": not a locate file", false);
    out.ref = j.value("ref", "");
    out.kind = j.value("kind", "");
    out.why = j.value("why", "");
    out.onScreen = j.value("onScreen", false);
    out.clickable = j.value("clickable", false);
    if (out.onScreen) {
        const auto& r = j.at("rect");
        out.box = {int(std::lround(r[0].get<float>())), int(std::lround(r[1].get<float>())),
                   int(std::lround(r[2].get<float>())), int(std::lround(r[3].get<float>()))};
        out.cx = j.at("centre")[0].get<float>();
        out.cy = j.at("centre")[1].get<float>();
        // Rects count from the game's area; screenshots and presses from the window's corner.
        if (j.contains("area")) {
            const int ax = j["area"][0].get<int>(), ay = j["area"][1].get<int>();
            out.box.x += ax;
            out.box.y += ay;
            out.cx += static_cast<float>(ax);
            out.cy += static_cast<float>(ay);
        }
    }
    return true;
}

// The box shrunk by `share` of its size on every side.
Region Inset(Region r, float share) {
    int dx = int(r.w * share), dy = int(r.h * share);
    return {r.x + dx, r.y + dy, r.w - 2 * dx, r.h - 2 * dy};
}

void Print(const char* what, const RegionStats& s) {
    std::printf("  %s: %d px, mean (%.0f %.0f %.0f), luma %.1f ± %.1f, edges %.3f, bright %.3f, ink %.3f\n", what,
                s.pixels, s.mean[0], s.mean[1], s.mean[2], s.luma, s.lumaSpread, s.edgeShare, s.brightShare, s.inkShare);
}

int Verdict(bool ok, const std::string& what) {
    std::printf("%s: %s\n", what.c_str(), ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_check point|ball|text|panel|drawn ...\n");
        return 2;
    }
    const std::string verb = argv[1];
    std::string error;
    Located where;
    const int locArg = verb == "point" ? 2 : 3;
    if (argc <= locArg || !ReadLocated(argv[locArg], where, error)) {
        std::fprintf(stderr, "%s\n", error.empty() ? "missing LOCATE file" : error.c_str());
        return 2;
    }
    if (verb == "point") {
        if (!where.onScreen) return std::fprintf(stderr, "%s is not on the screen\n", where.ref.c_str()), 1;
        if (where.kind == "ui" && !where.clickable)
            return std::fprintf(stderr, "%s cannot be pressed: %s\n", where.ref.c_str(), where.why.c_str()), 1;
        std::printf("%ld %ld\n", std::lround(std::floor(where.cx)), std::lround(std::floor(where.cy)));
        return 0;
    }
    Picture shot, base;
    if (!shot.Load(argv[2], error)) return std::fprintf(stderr, "%s\n", error.c_str()), 2;
    const std::string name = std::string(argv[2]) + " " + verb + " " + where.ref;
    if (!where.onScreen) return std::printf("%s: not on the screen\n", name.c_str()), 1;
    std::printf("%s at (%d, %d) %d × %d\n", name.c_str(), where.box.x, where.box.y, where.box.w, where.box.h);

    if (verb == "ball") {
        // The middle of the ball's box is ball only; the ring around the box is road (or
        // whatever the ball stands on). A ball drawn there differs from it in colour.
        Region inner = Inset(where.box, 0.25f);
        const int margin = std::max(4, where.box.w / 3);
        RegionStats ball = Measure(shot, inner), ring = MeasureRing(shot, where.box, margin);
        Print("ball", ball);
        Print("around", ring);
        const float contrast = ColourDistance(ball, ring);
        std::printf("  contrast %.1f\n", contrast);
        return Verdict(where.box.w >= 6 && where.box.h >= 6 && contrast >= 40.0f, name);
    }
    if (verb == "text") {
        RegionStats s = Measure(shot, where.box);
        Print("text", s);
        // A thin "1" at the HUD's size is some 200 pixels of ink; an empty box has none.
        const float ink = s.inkShare * float(s.pixels);
        std::printf("  ink pixels %.0f\n", ink);
        return Verdict(ink >= 80.0f, name);
    }
    if (verb == "panel" || verb == "drawn") {
        if (argc < 5 || !base.Load(argv[4], error)) return std::fprintf(stderr, "%s\n", error.c_str()), 2;
        Region box = Inset(where.box, 0.05f);
        RegionStats s = Measure(shot, box), b = Measure(base, box);
        Print("shot", s);
        Print("base", b);
        const float change = MeanDifference(shot, base, box);
        std::printf("  change against the base %.1f\n", change);
        if (change < 0.0f) return std::fprintf(stderr, "the pictures differ in size\n"), 2;
        if (verb == "panel") return Verdict(s.brightShare >= 0.6f && change >= 25.0f, name);
        return Verdict(s.lumaSpread >= 15.0f && change >= 25.0f, name);
    }
    std::fprintf(stderr, "unknown check \"%s\"\n", verb.c_str());
    return 2;
}
