// Small value types shared by the engine and the UI: 2-D vectors, colours, rectangles.
#pragma once

#include <cmath>

namespace kalvora::engine {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  // Multiplies component by component, so (2, 3) * (4, 5) gives (8, 15); it is not a dot product.
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  constexpr bool operator==(const Vec2&) const = default;
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr bool operator==(const Vec3&) const = default;
};

// Colour with components in 0..1, alpha last.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // Channels are expected in 0..255 and are not clamped: 255 gives exactly 1, 51 gives 0.2, and
  // 510 would give 2.
  static constexpr Color FromRGBA8(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
  // The edges count as inside on all four sides, so a point on the border shared by two adjoining
  // rectangles lies in both.
  constexpr bool Contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  constexpr bool operator==(const Rect&) const = default;
};

// t is not limited to 0..1, and at t = 1 rounding can miss b slightly; callers that need b exactly
// must write it themselves, as the tweens do.
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

}  // namespace kalvora::engine
