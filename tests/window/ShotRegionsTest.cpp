#include <gtest/gtest.h>

#include "window/ShotRegions.h"

using namespace window_check;

TEST(ShotRegions, MeasuresTheRegionOnly) {
    Picture p;
    p.Resize(40, 30, 10, 20, 30);
    p.Fill(10, 5, 8, 6, 250, 250, 250);
    RegionStats s = Measure(p, {10, 5, 8, 6});
    EXPECT_EQ(s.pixels, 48);
    EXPECT_FLOAT_EQ(s.mean[0], 250.0f);
    EXPECT_NEAR(s.lumaSpread, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s.brightShare, 1.0f);
    EXPECT_FLOAT_EQ(s.edgeShare, 0.0f);  // the steps lie just outside
    // Half in, half out: the mean sits between the two colours and the edges show.
    RegionStats half = Measure(p, {14, 5, 8, 6});
    EXPECT_NEAR(half.mean[0], (250.0f + 10.0f) / 2.0f, 1e-3f);
    EXPECT_GT(half.edgeShare, 0.0f);
    EXPECT_GT(half.lumaSpread, 100.0f);
}

TEST(ShotRegions, ClipsToThePicture) {
    Picture p;
    p.Resize(20, 10, 100, 100, 100);
    struct Case {
        Region region;
        int pixels;
    } cases[] = {
        {{-5, -5, 10, 10}, 25},   // top left corner
        {{15, 5, 10, 10}, 25},    // bottom right corner
        {{30, 0, 5, 5}, 0},       // wholly outside
        {{0, 0, 20, 10}, 200},    // the whole picture
        {{5, 5, 0, 3}, 0},        // empty
    };
    for (const Case& c : cases) EXPECT_EQ(Measure(p, c.region).pixels, c.pixels) << c.region.x << "," << c.region.y;
}

TEST(ShotRegions, RingLeavesTheInnerBoxOut) {
    Picture p;
    p.Resize(30, 30, 240, 240, 240);  // road
    p.Fill(10, 10, 10, 10, 30, 60, 200);  // ball
    RegionStats ring = MeasureRing(p, {10, 10, 10, 10}, 5);
    EXPECT_EQ(ring.pixels, 20 * 20 - 10 * 10);
    EXPECT_FLOAT_EQ(ring.mean[2], 240.0f);
    EXPECT_GT(ColourDistance(Measure(p, {12, 12, 6, 6}), ring), 200.0f);
    // Where no ball stands, the box and its ring look alike.
    EXPECT_LT(ColourDistance(Measure(p, {1, 1, 4, 4}), MeasureRing(p, {1, 1, 4, 4}, 1)), 1.0f);
}

TEST(ShotRegions, EdgesCountGlyphStrokesNotGradients) {
    Picture text;
    text.Resize(60, 20, 120, 180, 240);  // sky
    for (int x = 5; x < 55; x += 6) text.Fill(x, 4, 2, 12, 255, 255, 255);  // strokes
    Picture gradient;
    gradient.Resize(60, 20, 0, 0, 0);
    for (int x = 0; x < 60; ++x) gradient.Fill(x, 0, 1, 20, uint8_t(x * 4), uint8_t(x * 4), uint8_t(x * 4));
    EXPECT_GT(Measure(text, {0, 0, 60, 20}).edgeShare, 0.05f);
    EXPECT_EQ(Measure(gradient, {0, 0, 60, 20}).edgeShare, 0.0f);
    EXPECT_EQ(Measure(text, {0, 0, 4, 20}).edgeShare, 0.0f);  // the empty sky beside them
}

TEST(ShotRegions, InkIsWhatDiffersFromTheBackground) {
    // White strokes on a light sky, as the HUD's score stands: clearly ink.
    Picture p;
    p.Resize(40, 20, 171, 221, 255);
    p.Fill(10, 4, 3, 12, 255, 255, 255);
    p.Fill(20, 4, 3, 12, 255, 255, 255);
    RegionStats s = Measure(p, {0, 0, 40, 20});
    EXPECT_NEAR(s.inkShare, 72.0f / 800.0f, 1e-5f);
    // A sky that only brightens slowly has none.
    Picture sky;
    sky.Resize(40, 20, 0, 0, 0);
    for (int y = 0; y < 20; ++y) sky.Fill(0, y, 40, 1, uint8_t(150 + y), uint8_t(200 + y), 255);
    EXPECT_EQ(Measure(sky, {0, 0, 40, 20}).inkShare, 0.0f);
}

TEST(ShotRegions, MeanDifferenceComparesOneRegionOfTwoPictures) {
    Picture a, b, small;
    a.Resize(20, 20, 0, 0, 0);
    b.Resize(20, 20, 0, 0, 0);
    b.Fill(0, 0, 10, 20, 30, 40, 0);  // the left half differs by 50
    EXPECT_FLOAT_EQ(MeanDifference(a, b, {0, 0, 10, 20}), 50.0f);
    EXPECT_FLOAT_EQ(MeanDifference(a, b, {10, 0, 10, 20}), 0.0f);
    EXPECT_FLOAT_EQ(MeanDifference(a, b, {5, 0, 10, 20}), 25.0f);
    small.Resize(10, 10, 0, 0, 0);
    EXPECT_LT(MeanDifference(a, small, {0, 0, 5, 5}), 0.0f);
}
