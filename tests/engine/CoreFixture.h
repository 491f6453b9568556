// A clean engine for each test: no scenes, no routines, time at zero.
// Frames run with the headless frame time.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FrameLoop::Reset(); }
    void TearDown() override { engine::FrameLoop::Reset(); }
    static void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Frame(dt);
    }
};
