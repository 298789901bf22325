#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/Media.h"
#include "platform/headless/TestWorld.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Offscreen.h"
#include "platform/sdl/Renderer.h"
#include "unit/sdl/SdlTest.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::sdltest::Count;
using kalvora::sdltest::PixelAt;
using kalvora::sdltest::Rgba;

namespace {

bool Red(Rgba p) {
  return p.r > 200 && p.g < 60 && p.b < 60;
}
bool Black(Rgba p) {
  return p.r < 20 && p.g < 20 && p.b < 20;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static sdl::SdlFontMetrics metrics;
    FontMetrics::Install(&metrics);
  }
  void TearDown() override { FontMetrics::Install(nullptr); }

  // An element with a plain colour, placed by anchors (0..1 of the parent).
  GameObject* Box(const char* name, Rect anchors, Color color, GameObject* parent = nullptr) {
    GameObject* go = world.engine().CreateObject(name, parent);
    go->rect.anchorMin = {anchors.x, anchors.y};
    go->rect.anchorMax = {anchors.x + anchors.width, anchors.y + anchors.height};
    go->rect.sizeDelta = {0, 0};
    go->AddComponent<Image>()->color = color;
    return go;
  }
  // An element of a size, centred on a canvas point.
  GameObject* At(const char* name, Vec2 centre, Vec2 size, GameObject* parent = nullptr) {
    GameObject* go = world.engine().CreateObject(name, parent);
    go->rect.anchorMin = go->rect.anchorMax = {0, 0};
    go->rect.anchoredPosition = centre;
    go->rect.sizeDelta = size;
    return go;
  }
  TestWorld world;
};

TEST_F(RendererTest, CanvasPointsMapYUpIntoTheOutput) {
  sdl::Offscreen out(480, 270);  // a quarter of the canvas
  ASSERT_TRUE(out.ok()) << out.error();
  Box("BottomLeft", {0, 0, 0.5f, 0.5f}, {1, 0, 0, 1});
  out.Draw(world.engine());
  EXPECT_TRUE(Red(PixelAt(out, 60, 200)));
  EXPECT_TRUE(Black(PixelAt(out, 60, 60)));
  EXPECT_TRUE(Black(PixelAt(out, 300, 200)));
}

TEST_F(RendererTest, TheCanvasIsLetterboxed) {
  const struct {
    int w, h;
    int inX, inY;    // inside the canvas
    int barX, barY;  // in a bar
  } cases[] = {{400, 400, 200, 200, 200, 40}, {800, 300, 400, 150, 60, 150}};
  Box("All", {0, 0, 1, 1}, Color::White());
  for (const auto& k : cases) {
    sdl::Offscreen out(k.w, k.h);
    out.Draw(world.engine());
    EXPECT_EQ(PixelAt(out, k.inX, k.inY).r, 255) << k.w << "x" << k.h;
    EXPECT_TRUE(Black(PixelAt(out, k.barX, k.barY))) << k.w << "x" << k.h;
    sdl::CanvasView v = sdl::CanvasView::Fit(k.w, k.h);
    Vec2 c = v.ToCanvas(k.w / 2.f, k.h / 2.f);
    EXPECT_NEAR(c.x, 960, 0.01);
    EXPECT_NEAR(c.y, 540, 0.01);
  }
}

TEST_F(RendererTest, ColourAlphaAndCanvasGroupsBlend) {
  sdl::Offscreen out(192, 108);
  Box("White", {0, 0, 1, 1}, Color::White());
  GameObject* group = Box("Group", {0, 0, 0.5f, 1}, {1, 0, 0, 1});
  group->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Box("Faint", {0.5f, 0, 0.5f, 1}, {1, 0, 0, 0.5f});
  out.Draw(world.engine());
  for (int x : {40, 150}) {
    Rgba p = PixelAt(out, x, 54);
    EXPECT_NEAR(p.r, 255, 3);
    EXPECT_NEAR(p.g, 128, 3) << x;
    EXPECT_NEAR(p.b, 128, 3) << x;
  }
  // Alpha 0 hides a whole subtree.
  group->GetComponent<CanvasGroup>()->alpha = 0;
  Box("Child", {0, 0, 1, 1}, {0, 0, 1, 1}, group);
  out.Draw(world.engine());
  EXPECT_EQ(PixelAt(out, 40, 54).b, 255);
  EXPECT_EQ(PixelAt(out, 40, 54).g, 255);
}

TEST_F(RendererTest, RotationAndScaleComeFromEveryParent) {
  sdl::Offscreen out(480, 270);
  GameObject* parent = At("Parent", {960, 540}, {10, 10});
  parent->rect.localRotation = 45;
  GameObject* bar = At("Bar", {0, 0}, {800, 40}, parent);
  bar->rect.anchorMin = bar->rect.anchorMax = {0.5f, 0.5f};
  bar->rect.localRotation = 45;  // 90 in all: upright
  bar->rect.localScale = {0.5f, 1, 1};
  bar->AddComponent<Image>()->color = {1, 0, 0, 1};
  out.Draw(world.engine());
  // 400 canvas units tall (100 px), 40 wide (10 px), at the centre.
  EXPECT_TRUE(Red(PixelAt(out, 240, 135 - 40)));
  EXPECT_TRUE(Red(PixelAt(out, 240, 135 + 40)));
  EXPECT_TRUE(Black(PixelAt(out, 240 + 40, 135)));
  EXPECT_TRUE(Black(PixelAt(out, 240, 135 - 60)));
}

TEST_F(RendererTest, FilledImagesShowTheirPart) {
  sdl::Offscreen out(480, 270);
  GameObject* radial = At("Radial", {480, 540}, {400, 400});
  auto* r = radial->AddComponent<Image>();
  r->color = {1, 0, 0, 1};
  r->type = ImageType::Filled;
  r->fillMethod = FillMethod::Radial360;
  r->fillOrigin = 2;  // from the top, clockwise: a quarter is the upper right
  r->fillAmount = 0.25f;
  GameObject* bar = At("Bar", {1440, 540}, {400, 400});
  auto* b = bar->AddComponent<Image>();
  b->color = {1, 0, 0, 1};
  b->type = ImageType::Filled;
  b->fillMethod = FillMethod::Horizontal;
  b->fillAmount = 0.5f;
  out.Draw(world.engine());
  // Radial centre in pixels: (120, 135); a quarter of the box is 100 px wide.
  EXPECT_TRUE(Red(PixelAt(out, 120 + 25, 135 - 25)));
  EXPECT_TRUE(Black(PixelAt(out, 120 - 25, 135 - 25)));
  EXPECT_TRUE(Black(PixelAt(out, 120 + 25, 135 + 25)));
  EXPECT_TRUE(Black(PixelAt(out, 120 - 25, 135 + 25)));
  // Three quarters: all but the upper left.
  r->fillAmount = 0.75f;
  out.Draw(world.engine());
  EXPECT_TRUE(Red(PixelAt(out, 120 + 25, 135 + 25)));
  EXPECT_TRUE(Red(PixelAt(out, 120 - 25, 135 + 25)));
  EXPECT_TRUE(Black(PixelAt(out, 120 - 25, 135 - 25)));
  // Horizontal: the left half of the box (pixels 310..410).
  EXPECT_TRUE(Red(PixelAt(out, 330, 135)));
  EXPECT_TRUE(Black(PixelAt(out, 390, 135)));
}

TEST_F(RendererTest, ScrollViewsClipTheirContent) {
  sdl::Offscreen out(480, 270);
  GameObject* view = At("View", {960, 540}, {400, 400});
  auto* scroll = view->AddComponent<ScrollRect>();
  GameObject* content = At("Content", {0, 0}, {1600, 1000}, view);
  content->rect.anchorMin = content->rect.anchorMax = {0.5f, 0.5f};
  content->AddComponent<Image>()->color = {1, 0, 0, 1};
  scroll->content = content;
  out.Draw(world.engine());
  EXPECT_TRUE(Red(PixelAt(out, 240, 135)));
  EXPECT_TRUE(Black(PixelAt(out, 240 + 60, 135)));  // 240 canvas units right of the view
  EXPECT_TRUE(Black(PixelAt(out, 240, 135 - 60)));
  // A viewport child clips the same way.
  GameObject* port = At("Port", {0, 0}, {200, 200}, view);
  port->rect.anchorMin = port->rect.anchorMax = {0.5f, 0.5f};
  content->SetParent(port);
  scroll->viewport = port;
  out.Draw(world.engine());
  EXPECT_TRUE(Red(PixelAt(out, 240, 135)));
  EXPECT_TRUE(Black(PixelAt(out, 240 + 35, 135)));
}

TEST_F(RendererTest, SpritesAreDrawnFromTheirFilesAndResampledWhenStill) {
  sdl::Offscreen out(1920, 1080);
  GameObject* card = At("Card", {400, 400}, {240, 336});
  auto* img = card->AddComponent<Image>();
  ASSERT_TRUE(img->SetSprite("Cards/Close"));
  out.Draw(world.engine());
  // 1:1: the picture's own pixels (the back's deep red at its middle edge).
  Rgba mid = PixelAt(out, 400 - 120 + 30, 1080 - 400);
  EXPECT_GT(mid.r, 100);
  EXPECT_LT(mid.g, 60);
  auto& stats = out.drawer().stats();
  EXPECT_EQ(stats.bakes, 0u);
  // At half size it is resampled once, then copied.
  card->rect.sizeDelta = {120, 168};
  out.Draw(world.engine());
  EXPECT_EQ(stats.bakes, 1u);
  const size_t draws = stats.draws;
  EXPECT_FALSE(out.drawer().Draw(world.engine()));  // nothing changed
  EXPECT_EQ(stats.draws, draws);
  card->rect.anchoredPosition.x += 10;  // moved: drawn again, nothing resampled
  EXPECT_TRUE(out.drawer().Draw(world.engine()));
  EXPECT_EQ(stats.bakes, 1u);
  // A missing picture draws nothing (and no white box).
  GameObject* missing = At("Missing", {1400, 400}, {200, 200});
  missing->AddComponent<Image>()->sprite =
      std::make_shared<Sprite>(Sprite{"x", "/nope.png", 2, 2, nullptr});
  out.Draw(world.engine());
  EXPECT_TRUE(Black(PixelAt(out, 1400, 680)));
}

// A picture's own pixels are let go once it has not been resampled for a
// while (its texture draws it), and read from its file again for the next
// size it meets; one not drawn for a minute goes whole.
TEST_F(RendererTest, PicturesKeepTheirPixelsOnlyWhileTheyAreResampled) {
  sdl::Offscreen out(1920, 1080);
  GameObject* card = At("Card", {400, 400}, {120, 168});
  ASSERT_TRUE(card->AddComponent<Image>()->SetSprite("Cards/Close"));
  GameObject* dot = Box("Moving", {0.9f, 0.9f, 0.01f, 0.01f}, {0, 1, 0, 1});
  auto& stats = out.drawer().stats();
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      dot->rect.anchoredPosition.x = static_cast<float>(i % 2);  // something to draw
      out.drawer().Draw(world.engine());
    }
  };
  frames(3);
  ASSERT_EQ(stats.bakes, 1u);
  EXPECT_EQ(stats.pictureBytes, 0u);  // counted when the caches are trimmed
  frames(120);
  EXPECT_EQ(stats.pictureBytes, 240u * 336 * 4);
  frames(600);
  EXPECT_EQ(stats.pictureBytes, 0u);
  EXPECT_GE(stats.textureBytes, 240u * 336 * 4);
  // A new size: resampled from the file read again, the back's deep red.
  card->rect.sizeDelta = {180, 252};
  frames(3);
  EXPECT_EQ(stats.bakes, 2u);
  Rgba mid = PixelAt(out, 400 - 90 + 25, 1080 - 400);
  EXPECT_GT(mid.r, 100);
  EXPECT_LT(mid.g, 60);
  card->SetActive(false);
  frames(3720);
  EXPECT_LT(stats.textureBytes, 240u * 336 * 4);
  EXPECT_EQ(stats.bakedBytes, 0u);
}

TEST_F(RendererTest, APileShowsTheEdgesOfTheCardsBelow) {
  // A red card under a blue one that lies 20 units further right: the red
  // strip stays, and what the blue card covers is blue.
  sdl::Offscreen out(1920, 1080);
  auto card = [&](const char* name, Vec2 at, Color tint) {
    GameObject* go = At(name, at, {240, 336});
    auto* img = go->AddComponent<Image>();
    img->SetSprite("Cards/Spade_Two");  // mostly its cream ground
    img->color = tint;
    return go;
  };
  card("Under", {600, 500}, {1, 0.2f, 0.2f, 1});
  card("Over", {620, 500}, {0.2f, 0.2f, 1, 1});
  for (int i = 0; i < 2; ++i) out.Draw(world.engine());
  auto reddish = [](Rgba p) { return p.r > p.b + 30; };
  auto bluish = [](Rgba p) { return p.b > p.r + 30; };
  // The strip of the lower card, left of the upper one.
  EXPECT_TRUE(reddish(PixelAt(out, 600 - 120 + 10, 1080 - 500)));
  // Under the upper card: its colour only.
  EXPECT_EQ(Count(out, 600 - 90, 1080 - 600, 600 + 90, 1080 - 400, reddish), 0);
  EXPECT_GT(Count(out, 600 - 90, 1080 - 600, 600 + 90, 1080 - 400, bluish), 25000);
}

TEST_F(RendererTest, SlicedImagesKeepTheirCorners) {
  sdl::Offscreen out(1920, 1080);
  GameObject* wide = At("Wide", {960, 540}, {1200, 110});
  auto* img = wide->AddComponent<Image>();
  ASSERT_TRUE(img->SetSprite("UI/Button_Green"));
  img->type = ImageType::Sliced;
  for (int i = 0; i < 2; ++i) out.Draw(world.engine());
  EXPECT_GE(out.drawer().stats().bakes, 1u);
  // The button's round left end sits at the left end of the wide element:
  // its top-left corner is clear, its middle green.
  EXPECT_TRUE(Black(PixelAt(out, 360 + 2, 540 - 55 + 2)));
  Rgba mid = PixelAt(out, 960, 540);
  EXPECT_GT(mid.g, mid.r + 40);
  Rgba end = PixelAt(out, 360 + 40, 540);
  EXPECT_GT(end.g, end.r + 40);
}

TEST_F(RendererTest, TextsDrawTheirRunsAndIcons) {
  if (!sdl::FontLibrary::Instance().available()) GTEST_SKIP() << "no fonts";
  sdl::Offscreen out(960, 540);
  GameObject* label = At("Label", {960, 540}, {1600, 200});
  auto* t = label->AddComponent<Text>();
  t->fontSize = 80;
  t->SetText("Plain <color=#FF0000>red</color> \xF0\x9F\x94\xB4 5,000");
  out.Draw(world.engine());
  const int white = Count(out, 0, 200, 960, 340, [](Rgba p) { return p.r > 220 && p.g > 220; });
  const int red = Count(out, 0, 200, 960, 340, Red);
  // The gold coin: warm, not white, not red.
  const int gold = Count(out, 0, 200, 960, 340,
                         [](Rgba p) { return p.r > 150 && p.g > 100 && p.b < 90 && p.g < 230; });
  EXPECT_GT(white, 300);
  EXPECT_GT(red, 100);
  EXPECT_GT(gold, 100);
  // Laid out once; drawn again from its texture.
  auto& stats = out.drawer().stats();
  const size_t renders = stats.textRenders;
  label->rect.anchoredPosition.y += 50;
  out.Draw(world.engine());
  EXPECT_EQ(stats.textRenders, renders);
  t->SetText("Changed");
  out.Draw(world.engine());
  EXPECT_EQ(stats.textRenders, renders + 1);
  // The real fonts measure it: wider text, wider measure.
  EXPECT_GT(t->preferredWidth(), 100);
  t->SetText("Changed and longer");
  EXPECT_GT(t->preferredWidth(), 400);
}

TEST_F(RendererTest, ControlsShowTheirState) {
  sdl::Offscreen out(480, 270);
  GameObject* toggle = At("Toggle", {400, 540}, {200, 200});
  auto* tg = toggle->AddComponent<Toggle>();
  GameObject* mark = At("Checkmark", {0, 0}, {200, 200}, toggle);
  mark->rect.anchorMin = mark->rect.anchorMax = {0.5f, 0.5f};
  mark->AddComponent<Image>()->color = {1, 0, 0, 1};
  GameObject* slider = At("Slider", {1400, 540}, {800, 100});
  auto* sl = slider->AddComponent<Slider>();
  GameObject* fill = At("Fill", {0, 0}, {0, 0}, slider);
  fill->rect.anchorMin = {0, 0};
  fill->rect.anchorMax = {1, 1};
  fill->AddComponent<Image>()->color = {1, 0, 0, 1};
  sl->SetValue(0.25f);
  out.Draw(world.engine());
  EXPECT_TRUE(Black(PixelAt(out, 100, 135)));  // off: no checkmark
  EXPECT_TRUE(Red(PixelAt(out, 250 + 10, 135)));
  EXPECT_TRUE(Black(PixelAt(out, 250 + 80, 135)));
  tg->SetIsOn(true);
  out.Draw(world.engine());
  EXPECT_TRUE(Red(PixelAt(out, 100, 135)));
}

TEST_F(RendererTest, AnOpenDropDownListsItsOptionsOverEverything) {
  sdl::Offscreen out(960, 540);
  GameObject* dd = At("Drop", {960, 900}, {400, 80});
  auto* d = dd->AddComponent<Dropdown>();
  d->options = {"One", "Two", "Three"};
  Box("Cover", {0, 0, 1, 0.7f}, {1, 0, 0, 1});  // drawn after the drop-down
  // Below it: rows of its own size.
  Rect r1 = sdl::DropdownOptionRect(*d, 1);
  EXPECT_FLOAT_EQ(r1.y, 900 - 40 - 2 * 80);
  EXPECT_FLOAT_EQ(r1.height, 80);
  EXPECT_EQ(sdl::DropdownOptionAt(*d, {960, r1.y + 40}), 1);
  EXPECT_EQ(sdl::DropdownOptionAt(*d, {400, r1.y + 40}), -1);
  EXPECT_EQ(sdl::OpenDropdown(world.engine()), nullptr);
  out.Draw(world.engine());
  const int px = 480, py = static_cast<int>((1080 - (r1.y + 40)) / 2);
  EXPECT_TRUE(Red(PixelAt(out, px, py)));
  d->expanded = true;
  EXPECT_EQ(sdl::OpenDropdown(world.engine()), d);
  out.Draw(world.engine());
  EXPECT_FALSE(Red(PixelAt(out, px, py)));
  // Near the bottom of the canvas it opens upwards.
  dd->rect.anchoredPosition.y = 100;
  EXPECT_GT(sdl::DropdownOptionRect(*d, 2).y, 100);
  EXPECT_GT(sdl::DropdownOptionRect(*d, 0).y, sdl::DropdownOptionRect(*d, 2).y);
}

TEST_F(RendererTest, ParticlesAreDrawnWhileTheyLive) {
  sdl::Offscreen out(480, 270);
  GameObject* burst = At("Burst", {960, 540}, {10, 10});
  auto* fx = burst->AddComponent<ParticleEffect>();
  fx->duration = 0.3;
  fx->Play();
  world.Advance(0.2);
  ASSERT_GT(fx->particleCount(), 0);
  out.Draw(world.engine());
  auto warm = [](Rgba p) { return p.r > 60 && p.r > p.b + 30; };
  EXPECT_GT(Count(out, 180, 75, 300, 195, warm), 10);
  world.Advance(2);
  EXPECT_EQ(fx->particleCount(), 0);
  out.Draw(world.engine());
  EXPECT_EQ(Count(out, 180, 75, 300, 195, warm), 0);
}

TEST_F(RendererTest, InputFieldsShowTheirTextOrPlaceholder) {
  if (!sdl::FontLibrary::Instance().available()) GTEST_SKIP() << "no fonts";
  sdl::Offscreen out(960, 540);
  GameObject* field = At("Field", {960, 540}, {1200, 160});
  auto* in = field->AddComponent<InputField>();
  in->placeholder = "Your name";
  GameObject* label = At("Text", {0, 0}, {1200, 160}, field);
  label->rect.anchorMin = label->rect.anchorMax = {0.5f, 0.5f};
  auto* t = label->AddComponent<Text>();
  t->fontSize = 80;
  t->SetText("ignored");
  auto bright = [](Rgba p) { return p.r > 200; };
  auto mid = [](Rgba p) { return p.r > 90 && p.r < 160; };
  out.Draw(world.engine());
  // The placeholder, half transparent: grey, never full white.
  EXPECT_EQ(Count(out, 0, 220, 960, 320, bright), 0);
  EXPECT_GT(Count(out, 0, 220, 960, 320, mid), 100);
  in->SetText("Asha");
  out.Draw(world.engine());
  EXPECT_GT(Count(out, 0, 220, 960, 320, bright), 100);
  in->contentType = ContentType::Password;
  EXPECT_EQ(in->displayText(), "****");
}

}  // namespace

namespace {

// A conjunct (two letters joined by a virama) is drawn as one shape, much
// narrower than its two letters side by side; drawn letter by letter, with
// the virama showing, it is nearly as wide. Proof the shaper knew the script.
TEST_F(RendererTest, CombiningScriptsAreShaped) {
  const auto& m = FontMetrics::Current();
  struct Case {
    const char* conjunct;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"\u0915\u094D\u0937", "\u0915", "\u0937"},  // Devanagari k-ssa
      {"\u0995\u09CD\u09B7", "\u0995", "\u09B7"},  // Bengali k-ssa
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conjunct);
    float letters = m.Width(c.first, "Default", 40, false, false) +
                    m.Width(c.second, "Default", 40, false, false);
    float shaped = m.Width(c.conjunct, "Default", 40, false, false);
    EXPECT_GT(shaped, 0);
    // Shaped, about half; letter by letter, nearly the whole.
    EXPECT_LT(shaped, letters * 0.75f) << shaped << " against " << letters;
  }
}

}  // namespace

namespace {

bool Gold(Rgba p) {
  return p.r > 200 && p.g > 170 && p.b < 90;
}

// The keyboard's selection shows as a ring over everything, only while the
// keyboard is in use.
TEST_F(RendererTest, TheKeyboardsSelectionIsRingedUntilThePointerIsUsed) {
  sdl::Offscreen out(960, 540);  // half the canvas: 1 canvas point = 0.5 px
  ASSERT_TRUE(out.ok()) << out.error();
  GameObject* go = At("Button", {960, 540}, {400, 200});
  go->AddComponent<Image>()->color = {0.1f, 0.3f, 0.8f, 1};
  go->AddComponent<Button>()->onClick.Add([] {});
  // A popup drawn later than the button, beside it: the ring stays on top.
  At("Beside", {960 + 215, 540}, {40, 200})->AddComponent<Image>()->color = {0, 0, 0, 1};
  auto& in = InputSystem::Of(world.engine());
  in.KeyDown(Key::Tab);
  world.Frames(1);
  ASSERT_TRUE(in.focusVisible());
  out.Draw(world.engine());
  // The button spans x 380..580 and y 220..320 of the output; the ring lies
  // just outside it, over the black bar beside it too.
  EXPECT_TRUE(Gold(PixelAt(out, 480, 220 - 2)));
  EXPECT_TRUE(Gold(PixelAt(out, 480, 320 + 1)));
  EXPECT_TRUE(Gold(PixelAt(out, 380 - 2, 270)));
  EXPECT_TRUE(Gold(PixelAt(out, 580 + 1, 270)));
  EXPECT_FALSE(Gold(PixelAt(out, 480, 270)));  // the button's face is untouched
  in.PointerDown({100, 100});
  in.PointerUp({100, 100});
  world.Frames(1);
  out.Draw(world.engine());
  EXPECT_FALSE(Gold(PixelAt(out, 480, 220 - 2)));
  EXPECT_FALSE(Gold(PixelAt(out, 580 + 1, 270)));
}

}  // namespace
