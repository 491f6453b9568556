// `locate REF FILE`: where a button, a rect or a world object stands, for drivers that press
// with real input where the game says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/app/Automation.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiAutomation.h"
#include "ui/UiFixture.h"

using namespace engine;

namespace {

std::shared_ptr<Mesh> UnitCube() {
    auto mesh = Mesh::Create("cube");
    std::vector<glm::vec3> v;
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    mesh->SetVertices(v);
    mesh->SetTriangles({0, 1, 2, 1, 3, 2});
    return mesh;
}

}  // namespace

TEST_F(UiTest, LocateGivesAButtonsRectFromTheTopLeftAndWhetherAPressReachesIt) {
    UiSystem::Install();
    // 200 × 120 centred 200 right of and 300 below the middle of 1080 × 1920.
    RectTransform* box = Box("PlayButton", root(), {200, -300}, {200, 120});
    box->gameObject()->AddComponent<Button>();
    std::string error;
    nlohmann::json where = UiAutomation::Locate("PlayButton", error);
    ASSERT_FALSE(where.is_null()) << error;
    EXPECT_EQ(where["kind"], "ui");
    EXPECT_EQ(where["rect"], nlohmann::json({640.0f, 1200.0f, 200.0f, 120.0f}));
    EXPECT_EQ(where["centre"], nlohmann::json({740.0f, 1260.0f}));
    EXPECT_NEAR(where["fraction"][1].get<float>(), 1260.0f / 1920.0f, 1e-5f);
    EXPECT_EQ(where["clickable"], true);
    EXPECT_EQ(where["onScreen"], true);

    // Covered by a later image: located, but a press there would not reach it.
    Box("Cover", root(), {200, -300}, {400, 400});
    where = UiAutomation::Locate("PlayButton", error);
    EXPECT_EQ(where["clickable"], false);
    EXPECT_EQ(where["why"], "PlayButton is covered by Cover");
    // A rect without a button is located too.
    where = UiAutomation::Locate("Cover", error);
    EXPECT_EQ(where["rect"], nlohmann::json({540.0f, 1060.0f, 400.0f, 400.0f}));
    EXPECT_EQ(where["clickable"], false);

    EXPECT_TRUE(UiAutomation::Locate("Missing", error).is_null());
    EXPECT_EQ(error, "no object or reference \"Missing\"");
}

TEST_F(UiTest, LocateProjectsAWorldObjectsRenderersThroughTheMainCamera) {
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    auto* cam = camObject->AddComponent<Camera>();
    GameObject* ball = GameObject::Create("Ball");
    ball->AddComponent<MeshFilter>()->sharedMesh = UnitCube();
    ball->AddComponent<MeshRenderer>();
    ball->transform()->SetPosition({1, 0, 10});

    std::string error;
    nlohmann::json where = UiAutomation::Locate("Ball", error);
    ASSERT_FALSE(where.is_null()) << error;
    EXPECT_EQ(where["kind"], "world");
    ASSERT_EQ(where["onScreen"], true);
    // The box holds the projected centre, turned to pixels from the top left.
    const glm::vec3 c = cam->WorldToScreenPoint({1, 0, 10});
    const auto r = where["rect"].get<std::vector<float>>();
    EXPECT_LT(r[0], c.x);
    EXPECT_GT(r[0] + r[2], c.x);
    EXPECT_LT(r[1], 1920.0f - c.y);
    EXPECT_GT(r[1] + r[3], 1920.0f - c.y);
    EXPECT_GT(r[0], 540.0f);  // right of the middle, as the ball is
    EXPECT_NEAR(where["centre"][1].get<float>(), 960.0f, 1.0f);
    EXPECT_NEAR(where["depth"].get<float>(), 9.5f, 1e-3f);  // the box's nearest face

    // Behind the camera, or with nothing drawn, it is not on the screen.
    ball->transform()->SetPosition({0, 0, -10});
    EXPECT_EQ(UiAutomation::Locate("Ball", error)["onScreen"], false);
    ball->transform()->SetPosition({0, 0, 10});
    ball->GetComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_EQ(UiAutomation::Locate("Ball", error)["onScreen"], false);
}

TEST_F(UiTest, LocateCommandWritesTheWholeFileOrFails) {
    UiSystem::Install();
    Box("Panel", root(), {0, 0}, {100, 100});
    const auto dir = std::filesystem::temp_directory_path() / ("beatroll-locate-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "panel.json").string();
    std::string error;
    ASSERT_TRUE(Automation::LoadText("locate Panel " + file + "\nlocate Nothing " + file + ".2\n", "t.script", error))
        << error;
    Automation::Begin();
    for (int i = 0; i < 3 && Automation::Active(); ++i) {
        Automation::BeginFrame();
        Frames(1);
        Automation::EndFrame();
    }
    std::ifstream f(file);
    nlohmann::json where = nlohmann::json::parse(f, nullptr, false);
    EXPECT_EQ(where["rect"], nlohmann::json({490.0f, 910.0f, 100.0f, 100.0f}));
    EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
    EXPECT_FALSE(std::filesystem::exists(file + ".2"));
    EXPECT_EQ(Automation::ExitCode().value_or(-1), 1);
    EXPECT_NE(Automation::Failure().find("locate: no object or reference \"Nothing\""), std::string::npos)
        << Automation::Failure();
    Automation::Reset();
    std::filesystem::remove_all(dir);
}
