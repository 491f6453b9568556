// The kind of a road segment. Every generated segment is normal; jump is reserved.
// Shared by the path sampling, the follower, the camera and the placement.
#pragma once

namespace game {

enum class SegmentType { normal = 0, jump = 1 };

}  // namespace game
