/*
 * Checks the order in which the engine runs component hooks, when activation, destruction and
 * scene changes take effect, and where nested rectangles are placed. Components append strings to
 * one shared log while the test steps the world by whole frames, and the log is then compared
 * entry by entry. Many hooks are expected in the log as soon as the call that raises them returns,
 * so the position of the frame steps between calls matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/TestWorld.h"

using namespace kalvora::engine;

namespace {

// Shared by the whole file, so a test that reads it has to use the fixture, which empties it
// first.
std::vector<std::string> g_log;

class Recorder : public Component {
 public:
  explicit Recorder(std::string n) : name(std::move(n)) {}
  std::string name;
  int updates = 0;
  void Awake() override { g_log.push_back(name + ".Awake"); }
  void OnEnable() override { g_log.push_back(name + ".OnEnable"); }
  void Start() override { g_log.push_back(name + ".Start"); }
  void Update() override {
    ++updates;
    // Only the first update is logged, so running more frames leaves the log comparable; the
    // counter holds the real number.
    if (updates == 1) g_log.push_back(name + ".Update");
  }
  void OnDisable() override { g_log.push_back(name + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(name + ".OnDestroy"); }
  void OnApplicationPause(bool p) override { g_log.push_back(name + (p ? ".Pause" : ".Resume")); }
  void OnApplicationQuit() override { g_log.push_back(name + ".Quit"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  TestWorld world;
};

TEST_F(LifecycleTest, CallsHooksInOrderAndStartsOnTheNextFrame) {
  auto* a = world.Spawn<Recorder>("A", "a");
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  world.Frames(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
  world.Frames(2);
  EXPECT_EQ(a->updates, 3);
  g_log.clear();
  a->SetEnabled(false);
  world.Frames(2);
  EXPECT_EQ(a->updates, 3);
  a->SetEnabled(true);
  // Called between frames, Destroy has run OnDisable and OnDestroy by the time it returns: no
  // frame step comes before the comparison.
  world.engine().Destroy(a->gameObject());
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakesWhenFirstActivated) {
  auto* go = world.engine().CreateObject("Root");
  auto* child = world.engine().CreateObject("Child", go);
  // The parent is switched off before the component exists, so Awake is held back as well as
  // OnEnable, although the child itself was never deactivated.
  go->SetActive(false);
  auto* r = child->AddComponent<Recorder>("c");
  world.Frames(1);
  EXPECT_TRUE(g_log.empty());
  EXPECT_FALSE(r->isActiveAndEnabled());
  go->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  world.Frames(1);
  EXPECT_EQ(r->updates, 1);
  go->SetActive(false);
  EXPECT_EQ(g_log.back(), "c.OnDisable");
}

TEST_F(LifecycleTest, UpdatesRunInSceneOrderAndDestroyDuringUpdateIsSafe) {
  // B destroys C from its Update; C must not update afterwards in that frame.
  struct Killer : Component {
    GameObject* victim = nullptr;
    void Update() override {
      g_log.push_back("killer");
      if (victim) engine().DestroyImmediate(victim);
      // Cleared because the object is gone after the call; the second frame would otherwise pass a
      // dangling pointer.
      victim = nullptr;
    }
  };
  struct Named : Component {
    std::string n;
    void Update() override { g_log.push_back(n); }
  };
  auto* root = world.engine().CreateObject("Root");
  auto* a = world.engine().CreateObject("A", root)->AddComponent<Named>();
  a->n = "a";
  auto* k = world.engine().CreateObject("K", root)->AddComponent<Killer>();
  auto* c = world.engine().CreateObject("C", root)->AddComponent<Named>();
  c->n = "c";
  k->victim = c->gameObject();
  // Taken while the component is alive. The raw pointer must not be used after the frame, whereas
  // this reference can be tested and turns false.
  auto ref = c->refAs<Named>();
  world.Frames(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a", "killer"}));
  EXPECT_FALSE(ref);
  world.Frames(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a", "killer", "a", "killer"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheFrameEndButStopsUpdatesAtOnce) {
  struct SelfDestruct : Component {
    int updates = 0;
    void Update() override {
      ++updates;
      engine().Destroy(gameObject());
      // Destroy has already been called here, yet destroyed() is still false, so the rest of this
      // Update still has its object.
      g_log.push_back(destroyed() ? "gone" : "still here");
    }
  };
  auto* s = world.Spawn<SelfDestruct>("S");
  auto ref = s->refAs<SelfDestruct>();
  world.Frames(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"still here"}));
  EXPECT_FALSE(ref);
  world.Frames(3);
  EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(LifecycleTest, PauseResumeAndQuitReachEveryLiveComponent) {
  world.Spawn<Recorder>("A", "a");
  auto* b = world.Spawn<Recorder>("B", "b");
  world.engine().CreateObject("Child", b->gameObject())->AddComponent<Recorder>("c");
  g_log.clear();
  world.engine().SetApplicationPause(true);
  world.engine().SetApplicationPause(false);
  world.engine().ApplicationQuit();
  // Each notification passes through all three components before the next begins, and the child c
  // follows its parent's component b.
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"a.Pause", "b.Pause", "c.Pause", "a.Resume", "b.Resume",
                                      "c.Resume", "a.Quit", "b.Quit", "c.Quit"}));
  EXPECT_TRUE(world.engine().quitting());
}

TEST_F(LifecycleTest, ScenesReplaceEachOtherButPersistentObjectsStay) {
  auto& scenes = world.engine().scenes();
  scenes.Register("One",
                  [](Engine& e) { e.CreateObject("OneRoot")->AddComponent<Recorder>("one"); });
  scenes.Register("Two",
                  [](Engine& e) { e.CreateObject("TwoRoot")->AddComponent<Recorder>("two"); });
  ASSERT_TRUE(world.LoadScene("One"));
  auto* keep = world.Spawn<Recorder>("Keeper", "keep");
  world.engine().DontDestroyOnLoad(keep->gameObject());
  g_log.clear();
  ASSERT_TRUE(world.LoadScene("Two"));
  EXPECT_EQ(scenes.activeSceneName(), "Two");
  // The old scene is torn down before the new one is built. The keeper logs nothing, since it is
  // neither disabled nor woken again.
  EXPECT_EQ(g_log, (std::vector<std::string>{"one.OnDisable", "one.OnDestroy", "two.Awake",
                                             "two.OnEnable"}));
  EXPECT_EQ(world.Find("OneRoot"), nullptr);
  EXPECT_NE(world.Find("Keeper"), nullptr);
  EXPECT_FALSE(world.LoadScene("Missing"));
  EXPECT_EQ(scenes.activeSceneName(), "Two");
}

TEST(GeometryTest, AnchorsPivotAndParentsPlaceTheRectangle) {
  TestWorld world;
  auto* panel = world.engine().CreateObject("Panel");
  panel->rect.sizeDelta = {400, 200};  // centred on the 1920 x 1080 canvas
  EXPECT_EQ(panel->position(), (Vec2{960, 540}));
  auto* child = world.engine().CreateObject("Child", panel);
  child->rect.anchorMin = child->rect.anchorMax = {0, 0};
  child->rect.pivot = {0, 0};
  child->rect.anchoredPosition = {10, 20};
  child->rect.sizeDelta = {50, 30};
  // The panel spans 400 x 200 around (960, 540), so its minimum corner is (960 - 200, 540 - 100) =
  // (760, 440). With anchors and pivot at 0 the offset counts from there.
  EXPECT_EQ(child->position(), (Vec2{760 + 10, 440 + 20}));
  child->SetPosition({800, 500});
  EXPECT_EQ(child->position(), (Vec2{800, 500}));
  auto* stretch = world.engine().CreateObject("Stretch", panel);
  stretch->rect.anchorMin = {0, 0};
  stretch->rect.anchorMax = {1, 1};
  stretch->rect.sizeDelta = {-20, -20};
  // With the anchors at opposite corners, sizeDelta is added to the parent's size: 400 - 20 = 380
  // and 200 - 20 = 180.
  EXPECT_EQ(stretch->size(), (Vec2{380, 180}));
  panel->rect.localScale = {2, 2, 1};
  // The panel's scale doubles 380 x 180 to 760 x 360. The centre stays at (960, 540), so the
  // corner lies half of that, 380 and 180, before it.
  EXPECT_EQ(stretch->WorldRect(), (Rect{960 - 380, 540 - 180, 760, 360}));
  EXPECT_EQ(panel->Find("Child"), child);
  EXPECT_EQ(world.Find("Panel/Stretch"), stretch);
  EXPECT_EQ(stretch->Path(), "Panel/Stretch");
}

}  // namespace
