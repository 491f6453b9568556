/*
 * Checks the icon gallery from inside and outside the process. The first test builds it on a 540 ×
 * 1170 screen and matches quads of the draw list to icons by atlas corner and position. The second
 * starts the game binary in a shell and judges only its exit status and the picture file it
 * leaves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fmt/format.h>

#include "engine/ui/Font.h"
#include "engine/anim/UiGallery.h"
#include "ui/UiFixture.h"

using namespace engine;

// Every icon of the gallery is drawn as one atlas quad centred on its rect.
TEST_F(UiTest, GalleryDrawsEveryIconWhereItsRectSays) {
    Screen::Set(540, 1170);
    UiGallery::Build();
    const UiDrawList& list = UiSystem::BuildDrawList();
    ASSERT_EQ(list.atlasWidth, UiAtlas::atlasSize);
    for (int i = 0; i < static_cast<int>(UiIcon::Count); ++i) {
        Transform* t = nullptr;
        // Found through the components, since each leads back to its object; several on one object
        // give the same transform.
        for (Component* c : Lifecycle::All())
            if (c->gameObject()->name == UiGallery::IconObjectName(i)) t = c->transform();
        ASSERT_NE(t, nullptr) << UiGallery::IconObjectName(i);
        UiRect r = static_cast<RectTransform*>(t)->ScreenRect();
        const IconInfo& icon = UiAtlas::Get().Icon(static_cast<UiIcon>(i));
        bool found = false;
        // The atlas corner tells which icon a quad shows, and its midpoint must lie within half a
        // pixel of the rect's centre.
        for (const UiQuad& q : list.quads)
            if (q.shape == UiShape::Glyph && q.uvMin == icon.uvMin && glm::length((q.min + q.max) * 0.5f - r.center()) < 0.5f) found = true;
        EXPECT_TRUE(found) << UiGallery::IconObjectName(i);
    }
}

// The windowed binary writes the gallery picture.
TEST(UiGalleryScreenshot, WritesThePicture) {
    namespace fs = std::filesystem;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    // The process id keeps runs at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / fmt::format("beatroll-ui-gallery-{}", static_cast<long>(getpid()));
    fs::create_directories(dir);
    fs::path out = dir / "gallery.png";
    std::string cmd = fmt::format("{} --scene ui-gallery --frames 3 --data-dir {} --screenshot {} > /dev/null 2>&1",
                                  BEATROLL_BINARY, (dir / "data").string(), out.string());
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(fs::exists(out));
    // Checked after the existence assert, because file_size throws for a missing file.
    EXPECT_GT(fs::file_size(out), 10000u);
    fs::remove_all(dir);
}
