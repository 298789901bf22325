// Every scene file and every template, as the program opens them: each loads,
// each controller binds every reference its file names (and finds every one
// it requires), and every button has something to do once the controllers
// have woken and started. The folders are read when the tests are listed, so
// a new scene or template is checked without a word here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/ui/SceneFile.h"
#include "scene/screens/ProgramWorld.h"

using namespace kalvora;
using namespace kalvora::engine;

namespace {

struct AssetFile {
  bool scene;  // else a template
  std::string name;
};

void PrintTo(const AssetFile& a, std::ostream* os) {
  *os << (a.scene ? "scene " : "template ") << a.name;
}

std::vector<AssetFile> AssetFiles() {
  std::vector<AssetFile> out;
  const std::filesystem::path root = KALVORA_SOURCE_ASSETS;
  for (bool scene : {true, false}) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root / (scene ? "scenes" : "prefabs")))
      if (e.is_regular_file() && e.path().extension() == ".json")
        names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    for (auto& n : names) out.push_back({scene, n});
  }
  return out;
}

// What one component's binding asked for, kept past the binder's life.
struct Binding {
  std::string where;  // scene or template, component, element
  std::vector<std::string> unasked;
  Ref<GameObject> element;
  // A controller: it binds references, or its file gives it some.
  bool controller = false;
};

class EverySceneTest : public kalvora::testing::ProgramWorld,
                       public ::testing::WithParamInterface<AssetFile> {
 protected:
  void SetUp() override {
    ReferenceBinder::SetObserver([this](const ReferenceBinder& b) {
      GameObject* self = b.self();
      bindings.push_back({b.scene() + ": " + b.controller() + " on " + (self ? self->Path() : "?"),
                          b.UnaskedRefs(), self ? self->ref() : Ref<GameObject>(),
                          !b.asked().empty() || !b.UnaskedRefs().empty()});
    });
  }
  void TearDown() override {
    ReferenceBinder::SetObserver(nullptr);
    ProgramWorld::TearDown();
  }

  // The top of the live copy of a template: the one made here, or, for a
  // template the program keeps one of (the application controller), the
  // program's own.
  GameObject* LiveInstance(const std::string& name) {
    for (const Binding& b : bindings)
      if (b.controller && b.where.rfind("prefabs/" + name + ":", 0) == 0 && b.element) {
        GameObject* top = b.element.get();
        while (top->parent() && top->parent()->name != "TemplateHolder") top = top->parent();
        return top;
      }
    return nullptr;
  }

  std::vector<Binding> bindings;
};

TEST_P(EverySceneTest, LoadsBindsWhatItNamesAndEveryButtonDoesSomething) {
  const AssetFile& asset = GetParam();
  std::vector<Button*> buttons;
  if (asset.scene) {
    // The program opened on this scene: a reference a controller requires
    // and the file lacks fails the load, and with it the start.
    ASSERT_TRUE(Start(asset.name));
    ASSERT_EQ(Scene(), asset.name);
    buttons = SceneButtons();
  } else {
    ASSERT_TRUE(Start("Login"));
    GameObject* holder = world.engine().CreateObject("TemplateHolder");
    holder->rect.anchorMin = {0, 0};
    holder->rect.anchorMax = {1, 1};
    holder->rect.sizeDelta = {0, 0};
    std::string error;
    GameObject* copy = Instantiate(world.engine(), LoadPrefab(asset.name), holder, &error);
    ASSERT_NE(copy, nullptr) << error;
    world.Frames(2);
    GameObject* top = LiveInstance(asset.name);
    if (!top) top = copy;  // a template without controllers
    ASSERT_FALSE(top->destroyed());
    top->GetComponentsInChildren<Button>(buttons, true);
  }

  // Every binding made on the way, the program's own objects' included.
  const std::string own = (asset.scene ? asset.name : "prefabs/" + asset.name) + ":";
  int owned = 0;
  for (const Binding& b : bindings) {
    owned += b.controller && b.where.rfind(own, 0) == 0;
    EXPECT_TRUE(b.unasked.empty())
        << b.where << " names references it never binds: " << ::testing::PrintToString(b.unasked);
  }
  // A scene always has its controller. A template without one is a part
  // (a list entry) whose buttons the code that copies it wires: they are
  // checked in the scenes where the copies live.
  if (asset.scene) {
    EXPECT_GT(owned, 0) << "no controller in " << asset.name;
  }
  if (!asset.scene && owned == 0) buttons.clear();
  for (Button* button : buttons)
    EXPECT_GT(button->onClick.size(), 0u)
        << button->gameObject()->Path() << " is a button that does nothing";
}

INSTANTIATE_TEST_SUITE_P(Assets, EverySceneTest, ::testing::ValuesIn(AssetFiles()),
                         [](const auto& info) {
                           return (info.param.scene ? "scene_" : "template_") + info.param.name;
                         });

}  // namespace
