// The walking figure: a jointed body with textured clothes that walks to and
// fro, swings its limbs, sways, crouches and jumps on a fixed timetable, so
// masks, motion, body physics and debris all have something to follow.
#pragma once

#include "tools/render/Canvas.h"

namespace zrender {

struct FigurePose {
  float facing = 1;  // +1 walking right, -1 walking left
  Vec2 hip, neck, head;
  Vec2 knee[2], ankle[2], toe[2];       // 0 near side, 1 far side
  Vec2 shoulder[2], elbow[2], hand[2];
  float headTilt = 0;
};

// Ground line of both scenes, in picture units.
constexpr float kGroundY = 0.1f;

FigurePose PoseAt(double seconds, float aspect);
void DrawFigure(Canvas& canvas, const FigurePose& pose);

}  // namespace zrender
