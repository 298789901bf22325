#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "platform/services/Log.h"

using namespace kalvora::engine;

namespace {

struct ChipMarker : Component {
  Text* label = nullptr;
  void BindReferences(ReferenceBinder& b) override { b.Bind("label", label); }
};
KALVORA_REGISTER_COMPONENT(ChipMarker)

struct SampleController : Component {
  Text* title = nullptr;
  Button* ok = nullptr;
  GameObject* panel = nullptr;
  AudioSource* music = nullptr;
  std::vector<Image*> seats;
  InputField* name = nullptr;
  Slider* volume = nullptr;
  Toggle* sound = nullptr;
  ScrollRect* list = nullptr;
  CanvasGroup* fade = nullptr;
  ParticleEffect* glow = nullptr;
  Animator* dealer = nullptr;
  PrefabRef chip;
  Dropdown* language = nullptr;
  bool boundAtAwake = false;
  void BindReferences(ReferenceBinder& b) override {
    b.Bind("title", title);
    b.Bind("ok", ok);
    b.Bind("panel", panel);
    b.Bind("music", music);
    b.Bind("seats", seats);
    b.Bind("name", name);
    b.Bind("volume", volume);
    b.Bind("sound", sound);
    b.Bind("list", list);
    b.Bind("fade", fade);
    b.Bind("glow", glow);
    b.Bind("dealer", dealer);
    b.Bind("chip", chip);
    b.Bind("language", language);
  }
  void Awake() override { boundAtAwake = title && ok && seats.size() == 3 && glow && chip; }
};
KALVORA_REGISTER_COMPONENT(SampleController)

nlohmann::json ReadSample() {
  std::ifstream in(std::string(ELEMENTS_TEST_DATA) + "/scenes/Sample.json");
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());
}

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Assets::SetRoots({ELEMENTS_TEST_DATA});
    SceneFile::Install(world.engine());
    kalvora::platform::SetLogSink(
        [this](std::string_view, std::string_view t) { log.emplace_back(t); });
  }
  void TearDown() override {
    kalvora::platform::SetLogSink(nullptr);
    Assets::SetRoots({});
  }
  TestWorld world;
  std::vector<std::string> log;
};

TEST_F(SceneFileTest, SampleSceneLoadsAndBindsEveryReference) {
  ASSERT_TRUE(world.LoadScene("Sample")) << world.engine().scenes().lastError();
  auto* c = world.Find<SampleController>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->boundAtAwake);
  EXPECT_EQ(c->title->plainText(), "Settings");
  EXPECT_TRUE(c->title->runs()[0].bold);
  EXPECT_EQ(c->panel->name, "Panel");
  EXPECT_EQ(c->seats[2]->gameObject()->name, "S3");
  EXPECT_EQ(c->name->characterLimit, 12);
  EXPECT_EQ(c->volume->value(), 7);
  EXPECT_TRUE(c->sound->isOn());
  EXPECT_EQ(c->language->captionText(), "Hindi");
  EXPECT_EQ(c->list->content->name, "Content");
  EXPECT_FLOAT_EQ(c->fade->alpha, 0.5f);
  EXPECT_FALSE(c->glow->gameObject()->activeSelf());
  EXPECT_EQ(c->dealer->currentState(), "Idle");
  EXPECT_TRUE(c->music->loop);
  EXPECT_EQ(world.engine().scenes().activeSceneName(), "Sample");
}

TEST_F(SceneFileTest, AMissingElementFailsTheLoadWithOneLine) {
  auto doc = ReadSample();
  auto& panelChildren = doc["elements"][0]["children"][0]["children"];
  panelChildren.erase(panelChildren.begin());  // no more Canvas/Panel/Title
  std::string error;
  EXPECT_FALSE(SceneFile::Build(world.engine(), "Sample", doc, error));
  EXPECT_EQ(error,
            "scene \"Sample\": SampleController.title: no element there (looked for "
            "\"Canvas/Panel/Title\")");
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_TRUE(world.engine().roots().empty());
  EXPECT_EQ(world.Find<SampleController>(true), nullptr);
}

TEST_F(SceneFileTest, AMistypedReferenceAndBadFilesFailCleanly) {
  auto doc = ReadSample();
  doc["elements"][0]["components"][0]["refs"]["ok"] = "Canvas/Panel/Title";  // a Text, not a Button
  std::string error;
  EXPECT_FALSE(SceneFile::Build(world.engine(), "Sample", doc, error));
  EXPECT_NE(error.find("SampleController.ok: has no such component"), std::string::npos) << error;
  EXPECT_FALSE(SceneFile::Build(world.engine(), "X", nlohmann::json::parse("[1,2]"), error));
  EXPECT_FALSE(world.LoadScene("NoSuchScene"));
  auto bad = nlohmann::json::parse(R"({"elements":[{"name":"A","components":[{"type":"Nope"}]}]})");
  EXPECT_FALSE(SceneFile::Build(world.engine(), "Bad", bad, error));
  EXPECT_EQ(error, "scene \"Bad\": element \"A\": unknown component type \"Nope\"");
  EXPECT_TRUE(world.engine().roots().empty());
}

TEST_F(SceneFileTest, TemplatesCopyAndTheirCopiesDieCleanly) {
  ASSERT_TRUE(world.LoadScene("Sample"));
  auto* c = world.Find<SampleController>();
  for (int i = 0; i < 20; ++i) {
    GameObject* chip = Instantiate(world.engine(), c->chip, c->panel);
    ASSERT_NE(chip, nullptr);
    auto* marker = chip->GetComponent<ChipMarker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->label->text(), "10");
    EXPECT_EQ(chip->GetComponent<Image>()->spriteName(), "");  // sprite missing: logged, empty
    DOLocalMove(chip, {100, 100}, 1);
    GameObject* copy = Instantiate(world.engine(), *chip, c->panel);
    EXPECT_EQ(copy->Find("Label")->GetComponent<Text>()->text(), "10");
    world.Advance(0.1);
    world.engine().Destroy(chip);
    world.engine().Destroy(copy);
  }
  world.Advance(0.1);
  EXPECT_EQ(c->panel->childCount(), 6u);
  EXPECT_EQ(world.engine().tweens().size(), 0u);
  EXPECT_FALSE(log.empty());  // the missing chip sprite, logged once per miss
}

}  // namespace
