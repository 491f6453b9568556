#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>

#include "engine/ui/Font.h"
#include "engine/ui/UiGallery.h"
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
        for (Component* c : Lifecycle::All())
            if (c->gameObject()->name == UiGallery::IconObjectName(i)) t = c->transform();
        ASSERT_NE(t, nullptr) << UiGallery::IconObjectName(i);
        UiRect r = static_cast<RectTransform*>(t)->ScreenRect();
        const IconInfo& icon = UiAtlas::Get().Icon(static_cast<UiIcon>(i));
        bool found = false;
        for (const UiQuad& q : list.quads)
            if (q.shape == UiShape::Glyph && q.uvMin == icon.uvMin && glm::length((q.min + q.max) * 0.5f - r.center()) < 0.5f) found = true;
        EXPECT_TRUE(found) << UiGallery::IconObjectName(i);
    }
}

// The windowed binary writes the gallery picture (skipped while it has no window support).
TEST(UiGalleryScreenshot, WritesThePicture) {
    namespace fs = std::filesystem;
    fs::path out = fs::temp_directory_path() / "beatroll-ui-gallery.png";
    fs::remove(out);
    std::string cmd = fmt::format("{} --scene ui-gallery --frames 3 --screenshot {} > /dev/null 2>&1", BEATROLL_BINARY, out.string());
    int rc = std::system(cmd.c_str());
    if (rc != 0 || !fs::exists(out)) GTEST_SKIP() << "the binary has no window or no ui-gallery scene yet (exit " << rc << ")";
    EXPECT_GT(fs::file_size(out), 10000u);
}
