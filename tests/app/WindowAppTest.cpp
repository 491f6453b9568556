/*
 * Drives Application::Main with a real window and checks both ends of the path: the touches a
 * component receives and the pixels of a saved screenshot. The scene built in the hooks is an
 * orange background with a blue quad over its upper half, so colour, size and orientation can all
 * be read from the picture. A script taps first and then takes the screenshot. The probe writes to
 * namespace-scope variables, which the test reads after Main has returned.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace {

struct Seen {
    TouchPhase phase;
    glm::vec2 position;
};
// Holds only updates with a touch on, so one tap must leave exactly two entries.
std::vector<Seen> seen;
glm::ivec2 screenSeen{0};

class TouchProbe : public ComponentT<TouchProbe> {
    BEATROLL_COMPONENT(TouchProbe)
public:
    void Update() override {
        screenSeen = {Screen::width, Screen::height};
        if (Input::touchCount() > 0) seen.push_back({Input::GetTouch(0).phase, Input::GetTouch(0).position});
    }
};

}  // namespace

// The whole windowed path in one run: the SDL window, the script's tap through the same input
// queue the mouse uses, the renderer drawing a camera's clear colour, and the screenshot.
TEST(WindowApp, ScriptedTapReachesTheGameAndTheScreenshotShowsTheFrame) {
    // Without an X11 or Wayland display no window can open, so the test is skipped, not failed.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    auto dir = std::filesystem::temp_directory_path() / ("beatroll-window-app-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Left in the build folder for a look: the last screenshot this test took.
    const std::string shot = (std::filesystem::current_path() / "window_app_shot.png").string();
    // A picture left by an earlier run would otherwise load below even if this run wrote none.
    std::filesystem::remove(shot);
    auto script = dir / "tap.script";
    std::ofstream(script) << "frames 3\ntap 0.25 0.75\nframes 2\nscreenshot " << shot << "\n";

    Application::GameHooks hooks;
    hooks.beforeStart = [](const AppOptions&) {
        SceneManager::Register("camera", [](SceneBuild& b) {
            b.AddStep(1.0f, [] {
                GameObject* go = GameObject::Create("Main Camera");
                go->tag = "MainCamera";
                auto* cam = go->AddComponent<Camera>();
                cam->backgroundColor = {1.0f, 0.5f, 0.0f, 1.0f};
                // An unlit blue quad over the upper half of the view (both windings, so
                // culling cannot hide it): it shows the screenshot is not upside down.
                GameObject* quad = GameObject::Create("quad");
                auto mesh = quad->AddComponent<MeshFilter>()->mesh();
                // The lower edge at y = 0 falls on the middle of the view, and 20 units to each
                // side reach past its borders, so the whole upper half is covered.
                mesh->SetVertices({{-20, 0, 5}, {20, 0, 5}, {20, 20, 5}, {-20, 20, 5}});
                mesh->SetTriangles({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
                auto material = Material::Create("blue");
                material->color = {0.0f, 0.0f, 1.0f, 1.0f};
                // Lighting would change the blue, and the pixels are compared exactly.
                material->lit = false;
                quad->AddComponent<MeshRenderer>()->SetMaterial(material);
                GameObject::Create("probe")->AddComponent<TouchProbe>();
            });
        });
        return 0;
    };
    hooks.firstScene = "camera";
    std::string scriptArg = script.string(), dataArg = (dir / "data").string();
    std::vector<std::string> args{"beatroll", "--window", "270x584", "--script", scriptArg, "--data-dir", dataArg,
                                  "--frames", "60"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());

    ASSERT_EQ(Application::Main(static_cast<int>(argv.size()), argv.data(), hooks), 0);
    EXPECT_EQ(screenSeen, glm::ivec2(270, 584));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    EXPECT_EQ(seen[1].phase, TouchPhase::Ended);
    // x is 0.25 * 270 = 67.5; the script's y counts from the top, so it becomes (1 - 0.75) * 584 =
    // 146 from the bottom.
    EXPECT_EQ(seen[0].position, glm::vec2(67.5f, 146.0f));

    Bitmap picture;
    ASSERT_TRUE(picture.Load(shot));
    ASSERT_EQ(picture.width, 270);
    ASSERT_EQ(picture.height, 584);
    // Bitmap rows count from the bottom, so row 583 is the top one. The edge between the halves is
    // at 584 / 2 = 292; the nearest samples, 300 and 280, keep clear of it.
    for (glm::ivec2 p : {glm::ivec2(0, 583), glm::ivec2(135, 400), glm::ivec2(269, 300)}) {
        glm::u8vec4 c = picture.GetPixel(p.x, p.y);
        EXPECT_EQ(c, glm::u8vec4(0, 0, 255, 255)) << "upper half at " << p.x << "," << p.y;
    }
    for (glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(135, 200), glm::ivec2(269, 280)}) {
        glm::u8vec4 c = picture.GetPixel(p.x, p.y);
        EXPECT_EQ(c.r, 255) << p.x << "," << p.y;
        // Green 0.5 * 255 is 127.5, which has no exact byte, hence the margin; red and blue are at
        // the ends of the range and must match.
        EXPECT_NEAR(c.g, 128, 2) << p.x << "," << p.y;
        EXPECT_EQ(c.b, 0) << p.x << "," << p.y;
    }
    // The screenshot lies outside this folder and stays.
    std::filesystem::remove_all(dir);
}
