// The walk: the element tree turned into one frame's drawing commands, in
// drawing order, with their clips.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/Media.h"
#include "platform/sdl/RendererParts.h"

namespace kalvora::sdl {

using engine::Color;
using engine::GameObject;
using engine::Rect;
using engine::Vec2;
using renderer::ComponentOf;
using renderer::Intersect;
using renderer::ToSdl;

// Known types are looked up by address; a type met for the first time is tested against each
// drawable class and its bits are kept. Zero is kept too, so a component that draws nothing is not
// cast again in the next frame.
uint16_t renderer::KindsOf(const engine::Component& c) {
  // Types seen, by their type_info's address (a type met through two
  // libraries may take two rows; either gives the same answer). Main thread.
  static std::vector<std::pair<const std::type_info*, uint16_t>> known;
  const std::type_info* type = &typeid(c);
  for (const auto& [t, kinds] : known)
    if (t == type) return kinds;
  auto* p = const_cast<engine::Component*>(&c);
  uint16_t kinds = 0;
  // The null pointer brings in nothing but the type T. The cast also succeeds for classes derived
  // from T, so a subclass of Image gets kImage.
  auto is = [&]<class T>(T*, uint16_t bit) {
    if (dynamic_cast<T*>(p)) kinds |= bit;
  };
  is(static_cast<engine::CanvasGroup*>(nullptr), kGroup);
  is(static_cast<engine::Image*>(nullptr), kImage);
  is(static_cast<engine::RawImage*>(nullptr), kRawImage);
  is(static_cast<engine::Text*>(nullptr), kText);
  is(static_cast<engine::ParticleEffect*>(nullptr), kParticles);
  is(static_cast<engine::Dropdown*>(nullptr), kDropdown);
  is(static_cast<engine::ScrollRect*>(nullptr), kScroll);
  is(static_cast<engine::InputField*>(nullptr), kField);
  is(static_cast<engine::Toggle*>(nullptr), kToggle);
  is(static_cast<engine::Slider*>(nullptr), kSlider);
  known.emplace_back(type, kinds);
  return kinds;
}

namespace {
// Must stay equal to the pad RenderText leaves around its picture: EmitText moves the quad out by
// it so that the letters, not the margin, meet the box's edge.
constexpr int kTextPad = 2;  // TextLayout's margin, in pixels
}  // namespace

// Adds one command for a rectangle in local space, or none when it is empty, too thin or off the
// output. Three corners are taken to pixels: p0 at the lowest x and y, p1 along the width, p2
// along the height. Their differences give size, centre, angle and mirroring. A null src means a
// plain colour; with a sliceBorder above 0, src must not be null.
void Renderer::EmitQuad(Walk& w, Source* src, SDL_FRect srcRect, const Xform& m, Rect local,
                        Color color, int clip, bool bakeable, float sliceBorder) {
  if (local.width <= 0 || local.height <= 0) return;
  const CanvasView& v = w.view;
  SDL_FPoint p0 = v.ToPixels(m.Apply({local.x, local.y}));
  SDL_FPoint p1 = v.ToPixels(m.Apply({local.x + local.width, local.y}));
  SDL_FPoint p2 = v.ToPixels(m.Apply({local.x, local.y + local.height}));
  const float ux = p1.x - p0.x, uy = p1.y - p0.y, vx = p2.x - p0.x, vy = p2.y - p0.y;
  Command c;
  c.w = std::sqrt(ux * ux + uy * uy);
  c.h = std::sqrt(vx * vx + vy * vy);
  if (c.w < 0.05f || c.h < 0.05f) return;
  c.cx = p0.x + (ux + vx) / 2;
  c.cy = p0.y + (uy + vy) / 2;
  // Off the output: nothing to draw.
  const float reach = (c.w + c.h) / 2;
  // Half of width plus height is at least half the diagonal, so the test holds at any angle: a 30
  // by 40 box has a half diagonal of 25 and a reach of 35. A box just outside may pass; one that
  // shows is not dropped.
  if (c.cx + reach < 0 || c.cy + reach < 0 || c.cx - reach > v.outputWidth ||
      c.cy - reach > v.outputHeight)
    return;
  // A box mirrored left to right has its width running leftwards on the screen: it gets 180
  // degrees here and the vertical flip below, which together make that mirror.
  c.angle = std::atan2(uy, ux) * 180.f / std::numbers::pi_v<float>;
  // Snapped so that the exact comparisons with 0 below still see an upright box after rounding in
  // the sines and cosines.
  if (std::abs(c.angle) < 0.05f) c.angle = 0;
  // The local y axis points up on the canvas, so down the screen means mirrored.
  if (ux * vy - uy * vx > 0) c.flip = SDL_FLIP_VERTICAL;
  c.kind = src ? Command::Kind::Sprite : Command::Kind::Solid;
  c.source = src;
  c.src = srcRect;
  c.color = ToSdl(color);
  c.clip = clip;
  const bool white = c.color.r == 255 && c.color.g == 255 && c.color.b == 255 && c.color.a == 255;
  if (sliceBorder > 0) {
    // Nine-slice, upright only (turned ones are cut into pieces by the caller).
    c.slice = sliceBorder;
    // Shrinks the corners when two of them do not fit side by side: a border of 10 in a box 12
    // wide and 40 high gives min(1, 0.6, 2) = 0.6.
    const float k =
        std::min({1.f, local.width / (2 * sliceBorder), local.height / (2 * sliceBorder)});
    // Unshrunk, a source pixel covers one canvas unit; c.h / local.height turns units into output
    // pixels. With k = 0.6 and two pixels to the unit, the scale is 1.2.
    c.sliceScale = k * c.h / local.height;
    c.bakeable = bakeable && src->resamplable;
  } else if (!src) {
    // A plain colour: filled directly when opaque and upright, else a tinted
    // picture once it holds still.
    c.bakeable = bakeable && c.color.a != 255 && c.angle == 0;
  } else {
    // A resampled copy is worth having for a whole, unflipped picture that would otherwise be
    // scaled, turned or tinted. One drawn white at its own size, to within half a pixel, is
    // already as good as its copy.
    c.bakeable = bakeable && src->resamplable && c.flip == SDL_FLIP_NONE && srcRect.x == 0 &&
                 srcRect.y == 0 && srcRect.w == src->width && srcRect.h == src->height &&
                 (std::abs(c.w - src->width) >= 0.5f || std::abs(c.h - src->height) >= 0.5f ||
                  c.angle != 0 || !white);
  }
  commands_.push_back(c);
}

// The identity map makes r a rectangle in canvas coordinates, and clip -1 leaves it uncut, as the
// drop-down list and the focus ring need.
void Renderer::EmitSolidRect(Walk& w, Rect r, Color color) {
  EmitQuad(w, nullptr, {}, Xform{}, r, color, -1, true);
}

// The first case that fits wins: a slider's limit comes before the image's own type, then plain,
// sliced upright, sliced in nine pieces, and last the fills. Straight fills cut the box and the
// sprite alike; radial ones become triangles in vertices_. Without a sprite the same paths draw
// the plain colour.
void Renderer::EmitImage(Walk& w, const GameObject&, const engine::Image& image, const Xform& m,
                         Rect local, float alpha, int clip, float fillLimit) {
  Color col = image.color;
  col.a *= alpha;
  if (col.a <= 0.002f) return;
  Source* s = image.sprite ? SpriteSource(*image.sprite) : nullptr;
  if (image.sprite && !s) return;  // unreadable file: nothing rather than a white box
  const float sw = s ? static_cast<float>(s->width) : 1, sh = s ? static_cast<float>(s->height) : 1;
  const SDL_FRect full{0, 0, sw, sh};
  using engine::FillMethod;
  using engine::ImageType;

  if (fillLimit < 1) {
    // A slider's fill: cut from the left.
    float f = std::clamp(fillLimit, 0.f, 1.f);
    // Box and source are cut by the same share, so the picture is uncovered and not squeezed: at
    // 0.25 a sprite 200 wide shows its first 50 pixels in a quarter of the box. At 0 the width is
    // 0 and EmitQuad adds nothing.
    EmitQuad(w, s, {0, 0, sw * f, sh}, m, {local.x, local.y, local.width * f, local.height}, col,
             clip, false);
    return;
  }
  if (image.type == ImageType::Simple || (!s && image.type == ImageType::Sliced)) {
    if (s && image.preserveAspect && sw > 0 && sh > 0) {
      // The smaller ratio fits both ways: a 100 by 50 sprite in an 80 by 80 box gives min(0.8,
      // 1.6) = 0.8, so it is drawn 80 by 40 with 20 units free above and below.
      float k = std::min(local.width / sw, local.height / sh);
      float nw = sw * k, nh = sh * k;
      local = {local.x + (local.width - nw) / 2, local.y + (local.height - nh) / 2, nw, nh};
    }
    EmitQuad(w, s, full, m, local, col, clip, true);
    return;
  }
  // Near-zero b and c mean no turn, positive a and d no mirroring. A half turn also has b and c
  // near zero, but its a and d are negative, so it goes to the nine pieces below.
  if (image.type == ImageType::Sliced && std::abs(m.b) < 1e-4f && std::abs(m.c) < 1e-4f &&
      m.a > 0 && m.d > 0) {
    // Upright: one command, drawn in pieces until it holds still, then copied whole.
    EmitQuad(w, s, full, m, local, col, clip, true,
             std::max(1.f, std::floor(std::min(sw, sh) / 2) - 1));
    return;
  }
  if (image.type == ImageType::Sliced) {
    // Corners of half the shorter side: rounded buttons, pills and panels
    // keep their ends whole while the middle stretches.
    const float b = std::max(1.f, std::floor(std::min(sw, sh) / 2) - 1);
    // For a 64 by 48 sprite b is 23, which leaves a middle 2 pixels high. In the box the corners
    // take at most half of each side, so opposite ones meet without overlapping: in a box 30 high
    // they shrink to 15.
    const float bd = std::min({b, local.width / 2, local.height / 2});
    const float sx[4] = {0, b, sw - b, sw}, sy[4] = {0, b, sh - b, sh};
    const float dx[4] = {local.x, local.x + bd, local.x + local.width - bd, local.x + local.width};
    // Rows of the sprite run downwards; the canvas's y upwards.
    const float dy[4] = {local.y + local.height, local.y + local.height - bd, local.y + bd,
                         local.y};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        // The dy values fall as j grows, so the cell's lower edge is dy[j + 1], while the sprite's
        // row starts at sy[j].
        Rect cell{dx[i], dy[j + 1], dx[i + 1] - dx[i], dy[j] - dy[j + 1]};
        SDL_FRect src{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
        // A sprite side of 1 or 2 pixels still gets a border of 1, which leaves a middle of no
        // width or less; such strips are skipped.
        if (src.w > 0 && src.h > 0) EmitQuad(w, s, src, m, cell, col, clip, false);
      }
    return;
  }
  // Filled.
  const float f = std::clamp(image.fillAmount, 0.f, 1.f);
  if (f <= 0) return;
  if (image.fillMethod == FillMethod::Horizontal) {
    bool fromRight = image.fillOrigin == 1;
    // From the right at 0.25, the box's last quarter shows the sprite's last quarter: both start
    // at 0.75 of their width.
    Rect r{fromRight ? local.x + local.width * (1 - f) : local.x, local.y, local.width * f,
           local.height};
    SDL_FRect src{fromRight ? sw * (1 - f) : 0, 0, sw * f, sh};
    EmitQuad(w, s, src, m, r, col, clip, false);
    return;
  }
  if (image.fillMethod == FillMethod::Vertical) {
    bool fromTop = image.fillOrigin == 1;
    // The two axes run against each other: the top strip starts high in the box, at 1 - f of its
    // height, but at row 0 of the sprite, and the bottom strip the other way round.
    Rect r{local.x, fromTop ? local.y + local.height * (1 - f) : local.y, local.width,
           local.height * f};
    SDL_FRect src{0, fromTop ? 0 : sh * (1 - f), sw, sh * f};
    EmitQuad(w, s, src, m, r, col, clip, false);
    return;
  }
  // A full radial fill is the plain picture, so it goes out as one quad that can be baked.
  if (f >= 1) {
    EmitQuad(w, s, full, m, local, col, clip, true);
    return;
  }
  // Radial: a fan from the centre (360), an edge's middle (180) or a corner
  // (90), swept from the origin side, clockwise unless told otherwise.
  const float x0 = local.x, y0 = local.y, x1 = local.x + local.width, y1 = local.y + local.height;
  const float cxm = (x0 + x1) / 2, cym = (y0 + y1) / 2;
  Vec2 centre{cxm, cym};
  float start = 0, range = 360;  // degrees, counter-clockwise from +x
  // Keeps the index within the four entries of the tables below, whatever number is stored.
  const int o = image.fillOrigin & 3;
  if (image.fillMethod == FillMethod::Radial360) {
    const float starts[4] = {270, 0, 90, 180};  // bottom, right, top, left
    start = starts[o];
  } else if (image.fillMethod == FillMethod::Radial180) {
    // In the order bottom, left, top, right. The start angles are for the clockwise sweep: from
    // the bottom edge it runs from 180 through 90 to 0, the half plane above the centre.
    const Vec2 centres[4] = {{cxm, y0}, {x0, cym}, {cxm, y1}, {x1, cym}};
    const float starts[4] = {180, 90, 0, 270};
    centre = centres[o];
    start = starts[o];
    range = 180;
  } else {
    // In the order bottom left, top left, top right, bottom right; from the bottom left the
    // clockwise sweep runs from 90 down to 0.
    const Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    const float starts[4] = {90, 0, 270, 180};
    centre = corners[o];
    start = starts[o];
    range = 90;
  }
  // Clockwise sweeps run towards smaller angles. The partial fills cover the
  // same quarter or half either way, from its other side.
  const bool cw = image.fillClockwise;
  // Starting at the other end keeps the swept area inside the box: for the bottom edge, 180
  // becomes 0 and the angles then rise to 180.
  if (image.fillMethod != FillMethod::Radial360 && !cw) start -= range;
  const float dir = cw ? -1.f : 1.f;
  const float sweep = range * f;
  // Follows a ray from the centre to the nearest edge of the box. In a 100 by 60 box, 45 degrees
  // from the middle reaches the top edge after 42.4 and the right one only after 70.7, so the
  // point is 30 right and 30 up. Directions almost parallel to an edge skip it, which avoids
  // dividing by nearly zero.
  auto boundary = [&](float deg) {
    float rad = deg * std::numbers::pi_v<float> / 180.f;
    float dx = std::cos(rad), dy = std::sin(rad);
    float t = 1e9f;
    if (dx > 1e-6f) t = std::min(t, (x1 - centre.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (x0 - centre.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (y1 - centre.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (y0 - centre.y) / dy);
    if (t > 1e8f) t = 0;
    return Vec2{centre.x + dx * t, centre.y + dy * t};
  };
  // The outline is exact with the start, the end and every corner between.
  float at[6];
  // Six places are enough: the start, up to four corners and the end, as degrees swept from the
  // start.
  int count = 0;
  at[count++] = 0;
  const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (const Vec2& k : corners) {
    float dx = k.x - centre.x, dy = k.y - centre.y;
    // A quarter fill has its centre on a corner, and that corner has no direction from it.
    if (std::abs(dx) < 1e-3f && std::abs(dy) < 1e-3f) continue;
    float deg = std::atan2(dy, dx) * 180.f / std::numbers::pi_v<float>;
    // Degrees from the start in the direction of the sweep; adding 720 keeps fmod's argument
    // positive. In a square filled clockwise from the bottom (start 270), the bottom left corner
    // at -135 gives 405 + 720 = 1125, which is 45.
    float rel = std::fmod((deg - start) * dir + 720.f, 360.f);
    // Corners at the very start or end are left out, as they would add triangles without area.
    if (rel > 1e-3f && rel < sweep - 1e-3f) at[count++] = rel;
  }
  // The corners come in a fixed order round the box, not in that of the sweep. The leading 0 is
  // already in place and the end is added after sorting.
  std::sort(at + 1, at + count);
  at[count++] = sweep;
  const CanvasView& v = w.view;
  SDL_Color c = ToSdl(col);
  auto vertex = [&](Vec2 p) {
    SDL_FPoint px = v.ToPixels(m.Apply(p));
    SDL_Vertex vert;
    vert.position = px;
    vert.color = c;
    // Texture coordinates run from 0 to 1 with rows downwards, hence the 1 - for the canvas's
    // upward y.
    vert.tex_coord = {(p.x - x0) / local.width, 1 - (p.y - y0) / local.height};
    return vert;
  };
  Command cmd;
  cmd.kind = Command::Kind::Geometry;
  cmd.source = s;
  cmd.clip = clip;
  cmd.color = c;
  // Taken before the vertices are added. It is an index and not a pointer because vertices_ may
  // move as it grows.
  cmd.firstVertex = static_cast<int>(vertices_.size());
  Vec2 prev = boundary(start);
  // One triangle for each step between neighbouring angles: 0, 45 and 90 give two.
  for (int i = 1; i < count; ++i) {
    Vec2 next = boundary(start + dir * at[i]);
    vertices_.push_back(vertex(centre));
    vertices_.push_back(vertex(prev));
    vertices_.push_back(vertex(next));
    prev = next;
  }
  cmd.vertexCount = static_cast<int>(vertices_.size()) - cmd.firstVertex;
  if (cmd.vertexCount > 0) commands_.push_back(cmd);
}

// The text is laid out in output pixels and its picture's size is divided by the same scale, so
// the quad comes out at one picture pixel to one output pixel. The key is handed to TextFor with
// the text and style. With runs null, the string is used as it stands in place of the component's
// own runs.
void Renderer::EmitText(Walk& w, const void* key, const std::string& text,
                        const std::vector<engine::TextRun>* runs, const engine::Text& t,
                        const Xform& m, Rect local, float alpha, int clip) {
  Color col = t.color;
  const float a = col.a * alpha;
  if (a <= 0.002f || text.empty()) return;
  // Output pixels per local unit along the element's own axes; the column lengths leave out any
  // rotation, which EmitQuad applies later.
  const float kx = w.view.scale * std::sqrt(m.a * m.a + m.b * m.b);
  const float ky = w.view.scale * std::sqrt(m.c * m.c + m.d * m.d);
  if (kx <= 0.0001f || ky <= 0.0001f) return;
  TextStyle style;
  style.font = t.font;
  style.size = t.fontSize;
  style.bold = t.bold;
  style.italic = t.italic;
  style.lineSpacing = t.lineSpacing;
  style.alignment = t.alignment;
  // Alpha stays out of the style and goes to the quad's tint instead, so a fade leaves the style
  // unchanged from frame to frame.
  style.color = {col.r, col.g, col.b, 1};
  style.scale = ky;
  // Whole pixels, so that tiny changes of scale or size do not make a different style.
  style.wrapWidth = std::round(local.width * kx);
  style.boxHeight = std::round(local.height * ky);
  style.bestFit = t.bestFit;
  style.minSize = t.minSize;
  TextEntry& e = TextFor(key, text, runs, t, style);
  if (!e.source.texture) return;
  const float bw = e.source.width / kx, bh = e.source.height / ky;
  const float padX = kTextPad / kx, padY = kTextPad / ky;
  const int hor = static_cast<int>(t.alignment) % 3, ver = static_cast<int>(t.alignment) / 3;
  // With kx = 2 a picture 104 pixels wide is 52 units and its margin 1 unit: left-aligned in a box
  // at x = 10 the quad starts at 9 and the letters at 10.
  float x = hor == 0   ? local.x - padX
            : hor == 1 ? local.x + (local.width - bw) / 2
                       : local.x + local.width - bw + padX;
  // Top alignment measures from local.y + local.height, since y points up.
  float y = ver == 0   ? local.y + local.height + padY - bh
            : ver == 1 ? local.y + (local.height - bh) / 2
                       : local.y - padY;
  EmitQuad(w, &e.source,
           {0, 0, static_cast<float>(e.source.width), static_cast<float>(e.source.height)}, m,
           {x, y, bw, bh}, {1, 1, 1, a}, clip, false);
}

void Renderer::EmitParticles(Walk& w, const engine::ParticleEffect& fx, const Xform& m, float alpha,
                             int clip) {
  Source* dot = DotSource();
  if (!dot) return;
  // The square root of the area scale: one factor for both directions, which keeps the dots square
  // under uneven scaling.
  const float k = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
  for (const auto& p : fx.particles()) {
    float life = p.life > 0 ? std::clamp(1 - p.age / p.life, 0.f, 1.f) : 0;
    if (life <= 0) continue;
    Vec2 at = m.Apply(p.position);
    // The dot shrinks with age, from 2 times p.size to 1.2 times just before its end, and its
    // alpha fades to 0 over the same time.
    float size = p.size * k * (0.6f + 0.4f * life) * 2;
    Xform t{1, 0, 0, 1, at.x, at.y};
    EmitQuad(w, dot, {0, 0, 32, 32}, t, {-size / 2, -size / 2, size, size},
             {1.f, 0.85f, 0.35f, alpha * life}, clip, false);
  }
}

// Draws an open list in canvas coordinates without a clip: border, then for each option its
// background, dividing line and text. Later commands cover earlier ones, so the order matters.
void Renderer::EmitDropdownList(Walk& w, const engine::Dropdown& dd, float alpha) {
  const GameObject* go = dd.gameObject();
  if (!go || dd.options.empty()) return;
  // The caption's own text style, when the drop-down has a label.
  const engine::Text* label = nullptr;
  for (const auto& ch : go->children())
    if (auto* t = ComponentOf<engine::Text>(*ch)) {
      label = t;
      break;
    }
  engine::Text style;
  style.fontSize = DropdownOptionRect(dd, 0).height * 0.45f;
  style.color = Color::White();
  style.alignment = engine::TextAnchor::MiddleLeft;
  if (label) {
    style.font = label->font;
    style.fontSize = label->fontSize;
    style.bold = label->bold;
    style.color = label->color;
  }
  style.richText = false;
  const int n = static_cast<int>(dd.options.size());
  Rect first = DropdownOptionRect(dd, 0), last = DropdownOptionRect(dd, n - 1);
  // Taking the lower of the first and last rows covers lists that open downwards or upwards; the
  // height counts on rows of equal height that touch.
  Rect all{first.x, std::min(first.y, last.y), first.width, first.height * n};
  EmitSolidRect(w, {all.x - 3, all.y - 3, all.width + 6, all.height + 6},
                {0.85f, 0.68f, 0.3f, 0.95f * alpha});
  for (int i = 0; i < n; ++i) {
    Rect r = DropdownOptionRect(dd, i);
    // The highlighted option wins over the chosen one when they are the same.
    Color bg = i == dd.highlighted ? Color{0.55f, 0.42f, 0.12f, 0.98f}
               : i == dd.value()   ? Color{0.16f, 0.45f, 0.3f, 0.98f}
                                   : Color{0.1f, 0.11f, 0.2f, 0.98f};
    bg.a *= alpha;
    EmitSolidRect(w, r, bg);
    if (i + 1 < n) EmitSolidRect(w, {r.x + 8, r.y, r.width - 16, 1.5f}, {1, 1, 1, 0.12f * alpha});
    // The options have no Text component whose address could serve as key, so the number is mixed
    // into the drop-down's address; i + 1 keeps option 0 apart from the drop-down itself.
    const void* key = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(&dd) ^
                                                    (static_cast<uintptr_t>(i + 1) << 40));
    EmitText(w, key, dd.options[static_cast<size_t>(i)], nullptr, style, Xform{},
             {r.x + 24, r.y, r.width - 48, r.height}, alpha, -1);
  }
}

// The keyboard's selection, over everything: a ring in two tones, so that it
// shows on the table's dark felt and on the light popups alike.
void Renderer::EmitFocusRing(Walk& w, engine::Engine& engine) {
  const auto& in = engine::InputSystem::Of(engine);
  const engine::PointerHandler* sel = in.selected();
  // Relies on focusVisible() being false when nothing is selected, as sel is used right after it.
  if (!in.focusVisible() || !sel->gameObject()->activeInHierarchy()) return;
  Rect r = sel->gameObject()->WorldRect();
  // The side bars fit between the top and bottom ones, so no corner is painted twice, which would
  // show with a translucent colour.
  auto frame = [&](float out, float width, Color color) {
    Rect o{r.x - out, r.y - out, r.width + 2 * out, r.height + 2 * out};
    EmitSolidRect(w, {o.x, o.y, o.width, width}, color);
    EmitSolidRect(w, {o.x, o.y + o.height - width, o.width, width}, color);
    EmitSolidRect(w, {o.x, o.y + width, width, o.height - 2 * width}, color);
    EmitSolidRect(w, {o.x + o.width - width, o.y + width, width, o.height - 2 * width}, color);
  };
  // The dark band covers 8 to 5 units outside the element and the bright one 5 to 1, so they touch
  // without overlapping.
  frame(8, 3, {0.05f, 0.05f, 0.1f, 0.9f});
  frame(5, 4, {1.f, 0.84f, 0.2f, 1.f});
}

// Draws an element and then its children, so children lie over their parent. ps and pp are the
// parent's size and pivot, from which the place is worked out; alpha and clip are what the
// ancestors leave. Returning early drops the whole subtree.
void Renderer::Visit(Walk& w, const GameObject& go, const Xform& parent, Vec2 ps, Vec2 pp,
                     float alpha, int clip) {
  if (go.destroyed() || !go.activeSelf()) return;
  const engine::RectTransform& r = go.rect;
  // Anchors apart stretch with the parent: from 0 to 1 in a parent 400 wide, with a sizeDelta of
  // -20, the width is 380.
  const Vec2 size{(r.anchorMax.x - r.anchorMin.x) * ps.x + r.sizeDelta.x,
                  (r.anchorMax.y - r.anchorMin.y) * ps.y + r.sizeDelta.y};
  const Vec2 anchor{engine::Lerp(r.anchorMin.x, r.anchorMax.x, r.pivot.x),
                    engine::Lerp(r.anchorMin.y, r.anchorMax.y, r.pivot.y)};
  // The element's pivot as seen from the parent's pivot: in a parent 400 wide with pivot 0.5, an
  // anchor at 1 and a position of -30 give -200 + 400 - 30 = 170.
  const Vec2 lp{-pp.x * ps.x + anchor.x * ps.x + r.anchoredPosition.x,
                -pp.y * ps.y + anchor.y * ps.y + r.anchoredPosition.y};
  const float rad = r.localRotation * std::numbers::pi_v<float> / 180.f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const Xform local{cs * r.localScale.x,
                    sn * r.localScale.x,
                    -sn * r.localScale.y,
                    cs * r.localScale.y,
                    lp.x,
                    lp.y};
  const Xform m = parent.Then(local);
  // The pivot is the origin of local space, so rotation and scale turn about it.
  const Rect rect{-r.pivot.x * size.x, -r.pivot.y * size.y, size.x, size.y};

  // What this element is, in one pass over its components.
  const engine::Image* image = nullptr;
  const engine::RawImage* raw = nullptr;
  const engine::Text* text = nullptr;
  const engine::ParticleEffect* fx = nullptr;
  const engine::Dropdown* dropdown = nullptr;
  const engine::ScrollRect* scroll = nullptr;
  for (const auto& c : go.components()) {
    if (c->destroyed()) continue;
    engine::Component* p = c.get();
    const uint16_t kinds = renderer::KindsOf(*p);
    if (kinds & renderer::kGroup) {
      // Drawing starts after this loop, so a group's alpha reaches the element's own image and
      // text wherever it stands among the components, and the children through the parameter.
      if (c->enabled()) alpha *= std::clamp(static_cast<engine::CanvasGroup*>(p)->alpha, 0.f, 1.f);
    } else if (!c->enabled()) {
      continue;
    } else if (kinds & renderer::kImage) {
      if (!image) image = static_cast<engine::Image*>(p);
    } else if (kinds & renderer::kRawImage) {
      raw = static_cast<engine::RawImage*>(p);
    } else if (kinds & renderer::kText) {
      if (!text) text = static_cast<engine::Text*>(p);
    } else if (kinds & renderer::kParticles) {
      fx = static_cast<engine::ParticleEffect*>(p);
    } else if (kinds & renderer::kDropdown) {
      dropdown = static_cast<engine::Dropdown*>(p);
    } else if (kinds & renderer::kScroll) {
      scroll = static_cast<engine::ScrollRect*>(p);
    }
  }
  // Groups can lower alpha but not raise it, so nothing further down could show either.
  if (alpha <= 0.002f) return;

  // Parts of controls that show their state.
  float fillLimit = 1;
  const GameObject* up = go.parent();
  const engine::InputField* field = up ? ComponentOf<engine::InputField>(*up) : nullptr;
  const engine::Dropdown* captionOf = up ? ComponentOf<engine::Dropdown>(*up) : nullptr;
  bool viewportOfParent = false;
  if (up) {
    if (go.name == "Checkmark")
      if (auto* t = ComponentOf<engine::Toggle>(*up); t && !t->isOn()) return;
    // The fill may sit in the slider itself or one level deeper. A limit of 1 leaves the image as
    // it is.
    if (go.name == "Fill") {
      const engine::Slider* sl = ComponentOf<engine::Slider>(*up);
      if (!sl && up->parent()) sl = ComponentOf<engine::Slider>(*up->parent());
      if (sl) fillLimit = sl->normalizedValue();
    }
    if (auto* s = ComponentOf<engine::ScrollRect>(*up); s && s->viewport == &go)
      viewportOfParent = true;
  }

  if (image) EmitImage(w, go, *image, m, rect, alpha, clip, fillLimit);
  if (raw) {
    Color col = raw->color;
    col.a *= alpha;
    if (Source* s = TextureSource(raw->texture); s && col.a > 0.002f) {
      const Rect& uv = raw->uvRect;
      SDL_FRect src{uv.x * s->width, (1 - uv.y - uv.height) * s->height, uv.width * s->width,
                    uv.height * s->height};
      EmitQuad(w, s, src, m, rect, col, clip, false);
    }
  }
  if (text) {
    // Just the first child with a live Text shows the field's content or the drop-down's caption;
    // later ones keep their own text.
    const bool firstText = [&] {
      if (!up) return false;
      for (const auto& ch : up->children())
        if (ComponentOf<engine::Text>(*ch)) return ch.get() == &go;
      return false;
    }();
    if (field && firstText) {
      bool placeholder = field->text().empty();
      EmitText(w, text, field->displayText(), nullptr, *text, m, rect,
               placeholder ? alpha * 0.5f : alpha, clip);
    } else if (captionOf && firstText) {
      EmitText(w, text, captionOf->captionText(), nullptr, *text, m, rect, alpha, clip);
    } else {
      EmitText(w, text, text->text(), &text->runs(), *text, m, rect, alpha, clip);
    }
  }
  if (fx) EmitParticles(w, *fx, m, alpha, clip);
  // Noted here and not drawn, so that the list is not covered by elements visited later.
  if (dropdown && dropdown->expanded) openLists_.push_back(dropdown);

  int childClip = clip;
  // The clip is for the children; this element's own picture and text have already gone out with
  // the clip it was given.
  if ((scroll && (!scroll->viewport || scroll->viewport == &go)) || viewportOfParent) {
    Rect wr = go.WorldRect();
    SDL_FPoint a = w.view.ToPixels({wr.x, wr.y + wr.height});
    // Top left corner rounded down and size rounded up to whole pixels.
    SDL_Rect px{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                static_cast<int>(std::ceil(wr.width * w.view.scale)),
                static_cast<int>(std::ceil(wr.height * w.view.scale))};
    // Cut to the outer clip, so one index per command is enough however deep the scroll areas are
    // nested.
    if (clip >= 0) px = Intersect(px, clips_[static_cast<size_t>(clip)]);
    clips_.push_back(px);
    childClip = static_cast<int>(clips_.size()) - 1;
  }
  for (const auto& ch : go.children()) Visit(w, *ch, m, size, r.pivot, alpha, childClip);
}

}  // namespace kalvora::sdl
