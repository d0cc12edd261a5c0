#pragma once
// The fade-out of an extra track: how many steps of what length, and how loud
// each step is. The curve starts gently and falls fast at the end (the cubic
// Bezier through (0.55, 0.055) and (0.675, 0.19)), so the music is still heard
// for most of the fade.

#include <algorithm>
#include <cmath>

namespace tvn::audio {

struct TvnExtraTrackFadePlan {
  int steps = 1;
  int stepMs = 1;
};

// Steps of about 140 ms over the whole fade; both divisions drop the rest.
inline TvnExtraTrackFadePlan extraTrackFadePlan(int seconds) {
  const int total = seconds * 1000;
  const int steps = std::max(1, total / 140);
  return {steps, std::max(1, total / steps)};
}

// The share of the volume taken away at time share t (0..1): the curve's y
// where its x equals t.
inline double extraTrackFadeCurve(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  constexpr double x1 = 0.55, y1 = 0.055, x2 = 0.675, y2 = 0.19;
  auto bezier = [](double u, double p1, double p2) {
    const double v = 1 - u;
    return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
  };
  auto slope = [](double u, double p1, double p2) {
    const double v = 1 - u;
    return 3 * v * v * p1 + 6 * v * u * (p2 - p1) + 3 * u * u * (1 - p2);
  };
  // x grows with u on this curve: Newton's steps, with bisection to fall back on.
  double u = t, lo = 0, hi = 1;
  for (int i = 0; i < 32; ++i) {
    const double x = bezier(u, x1, x2) - t;
    if (std::abs(x) < 1e-9) break;
    if (x > 0)
      hi = u;
    else
      lo = u;
    const double d = slope(u, x1, x2);
    double next = d > 1e-9 ? u - x / d : (lo + hi) / 2;
    if (next <= lo || next >= hi) next = (lo + hi) / 2;
    u = next;
  }
  return std::clamp(bezier(u, y1, y2), 0.0, 1.0);
}

}  // namespace tvn::audio
