// What the application controller shows over a scene (toasts, the loading
// cover, the confirmation dialog, the network marker) drawn by the real
// renderer over the lobby's full-screen background, and hit by the pointer
// before the scene beneath it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "lobby/HomeScene.h"
#include "platform/engine/ui/Input.h"
#include "platform/engine/ui/RichText.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Offscreen.h"
#include "platform/services/PreferenceStore.h"
#include "support/FakeSocket.h"
#include "support/Screenshots.h"
#include "ui/Popup.h"
#include "ui/Presentation.h"
#include "ui/SoundSetting.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::FakeSocket;
using kalvora::testing::Rgb;

namespace {

// The mean colour of the 5 x 5 pixels around a canvas point (y up).
Rgb At(const sdl::Offscreen& shot, Vec2 canvas) {
  const int cx = static_cast<int>(std::lround(canvas.x));
  const int cy = static_cast<int>(std::lround(1080 - canvas.y));
  Rgb m;
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      uint32_t v = shot.PixelAt(cx + i, cy + j);
      m.r += (v >> 16) & 0xFF;
      m.g += (v >> 8) & 0xFF;
      m.b += v & 0xFF;
    }
  return m.Times(1.f / 25);
}

// Pixels inside a canvas rectangle near a colour, and far from it.
struct Ink {
  int near = 0, far = 0;
};
Ink InkIn(const sdl::Offscreen& shot, Rect r, Color c) {
  const Rgb want{c.r * 255, c.g * 255, c.b * 255};
  Ink ink;
  for (int y = static_cast<int>(1080 - r.y - r.height); y < 1080 - r.y; ++y)
    for (int x = static_cast<int>(r.x); x < r.x + r.width; ++x) {
      uint32_t v = shot.PixelAt(x, y);
      Rgb p{static_cast<float>((v >> 16) & 0xFF), static_cast<float>((v >> 8) & 0xFF),
            static_cast<float>(v & 0xFF)};
      float d = p.Distance(want);
      if (d < 40) ++ink.near;
      if (d > 120) ++ink.far;
    }
  return ink;
}

Vec2 Centre(const GameObject* go) {
  Rect r = go->WorldRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

// One thing the controller shows, where to look for it, and what it does to
// the scene around it.
struct Overlay {
  const char* name;
  std::function<void(GeneralFunction&, TestWorld&)> show;
  std::function<GameObject*(GeneralFunction&)> element;
  // Its line of text, which must be readable where it stands.
  std::function<Text*(GeneralFunction&)> text;
  // A full-screen translucent colour dims the whole scene; otherwise a
  // point far from the overlay keeps the scene's own pixels.
  bool dimsTheScene;
  // Whether it takes the pointer from the scene beneath.
  bool blocksTheScene;
};

void PrintTo(const Overlay& o, std::ostream* os) {
  *os << o.name;
}

class OverlayTest : public ::testing::TestWithParam<Overlay> {
 protected:
  void SetUp() override {
    platform::SetPreferences(&store);
    GameManager::ResetForTests();
    kalvora::testing::InstallRealFonts();
    SceneFile::Install(world.engine());
    // The controller first, as the program starts it, then the lobby.
    GameObject* root = Instantiate(world.engine(), LoadPrefab("GeneralFunction"), nullptr);
    ASSERT_NE(root, nullptr);
    gf = root->GetComponent<GeneralFunction>();
    gf->socketIo = &socket;
    gf->networkCheck = [](auto done) { done(true, ""); };
    // The lobby as reached from a table (the socket up, no reward popup):
    // its start sequence over, its own cover down.
    socket.connected = true;
    LobbyRewards::currentAds = 4;
    ASSERT_TRUE(world.LoadScene("HomeScene"));
    world.Frames(2);
    world.Advance(2);
    ASSERT_FALSE(gf->loadingView1->activeSelf());
  }
  void TearDown() override {
    LobbyRewards::ResetForTests();
    kalvora::testing::RemoveRealFonts();
    platform::SetPreferences(nullptr);
  }
  std::unique_ptr<sdl::Offscreen> Shoot(const std::string& name) {
    auto shot = std::make_unique<sdl::Offscreen>(1920, 1080);
    EXPECT_TRUE(shot->ok()) << shot->error();
    shot->Draw(world.engine());
    std::string error;
    EXPECT_TRUE(shot->SavePng((shots.path() / (name + ".png")).string(), error)) << error;
    return shot;
  }

  platform::MemoryPreferenceStore store;
  TestWorld world;
  FakeSocket socket;
  GeneralFunction* gf = nullptr;
  kalvora::testing::ShotsFolder shots;
};

// Roots draw by layer (the scenes', then the persistent ones), then by
// sorting order, then in creation order; the pointer hits the same order.
TEST(DrawOrderTest, ScenesFirstThenPersistentRootsEachBySortingOrder) {
  TestWorld world;
  Engine& e = world.engine();
  GameObject* kept = e.CreateObject("kept");
  e.DontDestroyOnLoad(kept);
  GameObject* keptHigh = e.CreateObject("keptHigh");
  keptHigh->sortingOrder = 5;
  e.DontDestroyOnLoad(keptHigh);
  GameObject* keptToo = e.CreateObject("keptToo");
  e.DontDestroyOnLoad(keptToo);
  GameObject* scene = e.CreateObject("scene");
  GameObject* sceneLow = e.CreateObject("sceneLow");
  sceneLow->sortingOrder = -1;
  GameObject* sceneHigh = e.CreateObject("sceneHigh");
  sceneHigh->sortingOrder = 1000;
  EXPECT_EQ(e.DrawOrder(),
            (std::vector<GameObject*>{sceneLow, scene, sceneHigh, kept, keptToo, keptHigh}));
  // Each root a full-screen picture: the last drawn is hit.
  for (GameObject* g : e.DrawOrder()) {
    g->rect.anchorMin = {0, 0};
    g->rect.anchorMax = {1, 1};
    g->rect.sizeDelta = {0, 0};
    g->AddComponent<Image>();
  }
  auto& input = InputSystem::Of(e);
  EXPECT_EQ(input.HitTest({960, 540}), keptHigh);
  keptHigh->SetActive(false);
  EXPECT_EQ(input.HitTest({960, 540}), keptToo);
}

TEST_P(OverlayTest, ShowsOverTheLobbyAndTakesThePointerFirst) {
  const Overlay& o = GetParam();
  // The overlays are measured against the lobby's backdrop: its mode cards
  // are drawn in the panel art the dialog's box is drawn in.
  world.Find("Canvas/Menu")->SetActive(false);
  // A button of the lobby, under every overlay's cover.
  GameObject* lobbyButton = world.Find("Canvas/TableCode/Join");
  ASSERT_NE(lobbyButton, nullptr);
  auto before = Shoot(std::string(o.name) + "-before");
  o.show(*gf, world);
  GameObject* element = o.element(*gf);
  ASSERT_TRUE(element->activeInHierarchy());
  auto after = Shoot(o.name);

  // The lobby's background is there, and the overlay changes it where it stands.
  EXPECT_GT(At(*after, Centre(element)).Distance(At(*before, Centre(element))), 40);
  // Its text shows, in a colour that stands out from what lies behind it.
  Text* text = o.text(*gf);
  ASSERT_FALSE(text->text().empty());
  const Rect box = text->gameObject()->WorldRect();
  const Ink inkBefore = InkIn(*before, box, text->color), ink = InkIn(*after, box, text->color);
  EXPECT_GT(ink.near, inkBefore.near + 300) << "the text is not drawn";
  // Glyphs are the smaller part of their box; the rest must differ from them.
  EXPECT_GT(ink.far, ink.near) << "the text does not stand out from its backdrop";

  // A point of the lobby away from the overlay's own picture: dimmed by the
  // cover's translucent colour, or untouched.
  const Vec2 corner{60, 1020};
  const Rgb was = At(*before, corner);
  if (o.dimsTheScene) {
    const float alpha = element->GetComponent<Image>()->color.a;
    EXPECT_LT(At(*after, corner).Distance(was.Times(1 - alpha)), 6);
    EXPECT_GT(was.Distance(Rgb{}), 30);  // there was something to dim
  } else {
    EXPECT_LT(At(*after, corner).Distance(was), 2);
  }

  // What draws on top gets the click first.
  auto& input = InputSystem::Of(world.engine());
  GameObject* hit = input.HitTest(Centre(lobbyButton));
  auto within = [](GameObject* g, GameObject* top) {
    for (; g; g = g->parent())
      if (g == top) return true;
    return false;
  };
  if (o.blocksTheScene) {
    EXPECT_TRUE(within(hit, element)) << (hit ? hit->Path() : "nothing");
    int opened = 0;
    lobbyButton->GetComponent<Button>()->onClick.Add([&] { ++opened; });
    input.Click(lobbyButton);
    world.Frames(1);
    EXPECT_EQ(opened, 0);
  } else {
    EXPECT_TRUE(within(hit, lobbyButton)) << (hit ? hit->Path() : "nothing");
  }
}

// Other persistent objects (the sound settings popup) are made after the
// controller; its covers still show over them.
TEST_F(OverlayTest, TheLoadingCoverShowsOverTheSoundSettingsPopup) {
  SoundSetting* sound = Presentation::CreateSoundSetting(world.engine());
  ASSERT_NE(sound, nullptr);
  sound->ShowSettingPopup();
  world.Advance(1);
  GameObject* box = sound->soundPopup->gameObject()->Find("Box");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->activeInHierarchy());
  auto before = Shoot("sound-popup");
  gf->loadingView1->SetActive(true);
  auto after = Shoot("sound-popup-loading");
  const float alpha = gf->loadingView1->GetComponent<Image>()->color.a;
  const Vec2 p = Centre(box);
  EXPECT_GT(At(*before, p).Distance(Rgb{}), 30);
  EXPECT_LT(At(*after, p).Distance(At(*before, p).Times(1 - alpha)), 6);
  EXPECT_EQ(InputSystem::Of(world.engine()).HitTest(p), gf->loadingView1);
}

INSTANTIATE_TEST_SUITE_P(
    Controller, OverlayTest,
    ::testing::Values(
        Overlay{"toast",
                [](GeneralFunction& gf, TestWorld& world) {
                  gf.showToast("Opps! No Network.", 2.5f);
                  world.Advance(0.5);  // faded in over 0.3 s, shown for 2.5 s
                },
                [](GeneralFunction& gf) { return gf.toastView->gameObject(); },
                [](GeneralFunction& gf) { return gf.toastText; }, false, false},
        Overlay{"confirm-dialog",
                [](GeneralFunction& gf, TestWorld&) {
                  gf.ShowConfirmDialoag("Do you want to leave the table?", {}, {}, "Yes", "No");
                },
                [](GeneralFunction& gf) { return gf.confirmDialog; },
                [](GeneralFunction& gf) { return gf.CDMessageLbl; }, true, true},
        Overlay{"loading-cover",
                [](GeneralFunction& gf, TestWorld&) { gf.loadingView1->SetActive(true); },
                [](GeneralFunction& gf) { return gf.loadingView1; },
                [](GeneralFunction& gf) { return gf.loadingView1->GetComponentInChildren<Text>(); },
                true, true},
        Overlay{"network-marker",
                [](GeneralFunction& gf, TestWorld&) { gf.networkError->SetActive(true); },
                [](GeneralFunction& gf) { return gf.networkError; },
                [](GeneralFunction& gf) { return gf.networkError->GetComponentInChildren<Text>(); },
                false, false}),
    [](const auto& info) {
      std::string n = info.param.name;
      std::replace(n.begin(), n.end(), '-', '_');
      return n;
    });

}  // namespace
