/*
 * Builds element trees from JSON scenes and templates and checks the result, or the one-line error
 * when the input is wrong. The fixture points the asset lookup at the test data and installs the
 * scene loader in a headless world; tests then load a scene by name or hand an edited document
 * straight to the builder. Small components defined here receive their references by key and note
 * in Awake whether these were already set. A table of cases drives the template override tests,
 * with one Canvas built and removed per successful case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "support/Files.h"
#include "support/LogCapture.h"

using namespace kalvora::engine;

namespace {

struct ChipMarker : Component {
  Text* label = nullptr;
  void BindReferences(ReferenceBinder& b) override { b.Bind("label", label); }
};
// Registration ties the class to its name, which is how a "type" entry in a scene or template
// finds it; an unregistered name fails the load.
KALVORA_REGISTER_COMPONENT(ChipMarker)

struct SampleController : Component {
  // One field for each kind of target the tests bind: components, a plain element, a list of
  // components and a template. The pointers refer to parts of the loaded scene and are not owned
  // here.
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
  // Set in Awake and never again, so it tells whether binding came first; looking at the pointers
  // after the load could not show that order.
  bool boundAtAwake = false;
  // Each string is the key looked up under "refs" in the component's JSON, and it also appears in
  // errors as SampleController.title. Renaming one here breaks the scene files that use it.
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
  // A sample of the kinds is enough here: single components, the full list of three seats, an
  // element that is switched off, and the template.
  void Awake() override { boundAtAwake = title && ok && seats.size() == 3 && glow && chip; }
};
KALVORA_REGISTER_COMPONENT(SampleController)

// The test templates' parts: a seat controller with two references, and a
// component that only keeps a text (two of them on one element).
struct SeatMarker : Component {
  Text* label = nullptr;
  GameObject* slot = nullptr;
  bool boundAtAwake = false;
  void BindReferences(ReferenceBinder& b) override {
    b.Bind("label", label);
    b.Bind("slot", slot);
  }
  // Also holds for copies and for components added by an override, which the override tests check
  // on each marker they find.
  void Awake() override { boundAtAwake = label && slot; }
};
KALVORA_REGISTER_COMPONENT(SeatMarker)

struct Note : Component {
  std::string text;
  // An entry without "text" gives an empty string instead of an error.
  void Configure(const nlohmann::json& p) override { text = p.value("text", std::string()); }
};
KALVORA_REGISTER_COMPONENT(Note)

nlohmann::json ReadSample() {
  // Parsed anew on each call, so a test can cut or change its own document without touching the
  // next one.
  return nlohmann::json::parse(
      kalvora::testing::ReadFile(std::string(ELEMENTS_TEST_DATA) + "/scenes/Sample.json"));
}

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The roots come first, since scenes and templates are looked up by name below them.
    Assets::SetRoots({ELEMENTS_TEST_DATA});
    SceneFile::Install(world.engine());
  }
  // The roots are shared by the whole process, not held by the world, so they are cleared for the
  // tests that follow.
  void TearDown() override { Assets::SetRoots({}); }
  TestWorld world;
  kalvora::testing::LogCapture log;
};

TEST_F(SceneFileTest, SampleSceneLoadsAndBindsEveryReference) {
  ASSERT_TRUE(world.LoadScene("Sample")) << world.engine().scenes().lastError();
  auto* c = world.Find<SampleController>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->boundAtAwake);
  // The plain text comes without its tags, while the bold they asked for survives in the runs.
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
  // An inactive element can still be the target of a reference.
  EXPECT_FALSE(c->glow->gameObject()->activeSelf());
  EXPECT_EQ(c->dealer->currentState(), "Idle");
  EXPECT_TRUE(c->music->loop);
  EXPECT_EQ(world.engine().scenes().activeSceneName(), "Sample");
}

TEST_F(SceneFileTest, AMissingElementFailsTheLoadWithOneLine) {
  auto doc = ReadSample();
  // The path runs from the Canvas to its first child, the Panel, whose first child is the Title
  // that the controller refers to.
  auto& panelChildren = doc["elements"][0]["children"][0]["children"];
  panelChildren.erase(panelChildren.begin());  // no more Canvas/Panel/Title
  std::string error;
  EXPECT_FALSE(SceneFile::Build(world.engine(), "Sample", doc, error));
  EXPECT_EQ(error,
            "scene \"Sample\": SampleController.title: no element there (looked for "
            "\"Canvas/Panel/Title\")");
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // A failed build is all or nothing: the elements made before the reference turned out to be
  // missing are gone too.
  EXPECT_TRUE(world.engine().roots().empty());
  EXPECT_EQ(world.Find<SampleController>(true), nullptr);
}

TEST_F(SceneFileTest, AMistypedReferenceAndBadFilesFailCleanly) {
  auto doc = ReadSample();
  // The element exists but carries the wrong component, which gives a different message from a
  // path that leads nowhere.
  doc["elements"][0]["components"][0]["refs"]["ok"] = "Canvas/Panel/Title";  // a Text, not a Button
  std::string error;
  EXPECT_FALSE(SceneFile::Build(world.engine(), "Sample", doc, error));
  EXPECT_NE(error.find("SampleController.ok: has no such component"), std::string::npos) << error;
  // Well-formed JSON, but an array where a scene must be an object.
  EXPECT_FALSE(SceneFile::Build(world.engine(), "X", nlohmann::json::parse("[1,2]"), error));
  EXPECT_FALSE(world.LoadScene("NoSuchScene"));
  auto bad = nlohmann::json::parse(R"({"elements":[{"name":"A","components":[{"type":"Nope"}]}]})");
  EXPECT_FALSE(SceneFile::Build(world.engine(), "Bad", bad, error));
  EXPECT_EQ(error, "scene \"Bad\": element \"A\": unknown component type \"Nope\"");
  // Checked once after four failures in the same world, so a leftover from any of them would show.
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
    // The move lasts 1 but only 0.1 passes before the chip is destroyed, so the tween is still
    // running when its target goes and has to end with it.
    DOLocalMove(chip, {100, 100}, 1);
    // Copies the live element instead of the template, while that element has a tween under way.
    GameObject* copy = Instantiate(world.engine(), *chip, c->panel);
    EXPECT_EQ(copy->Find("Label")->GetComponent<Text>()->text(), "10");
    world.Advance(0.1);
    world.engine().Destroy(chip);
    world.engine().Destroy(copy);
  }
  world.Advance(0.1);
  // The panel is back to the six children it had from the scene, after 20 rounds that each added
  // and destroyed two.
  EXPECT_EQ(c->panel->childCount(), 6u);
  EXPECT_EQ(world.engine().tweens().size(), 0u);
  EXPECT_FALSE(log.lines().empty());  // the missing chip sprite, logged once per miss
}

// Returns the texts in component order, which is the order that an index such as Note[1] counts
// in. The cast picks out each Note, since one element may hold several.
std::vector<std::string> Notes(const GameObject* go) {
  std::vector<std::string> out;
  for (const auto& c : go->components())
    if (auto* n = dynamic_cast<const Note*>(c.get())) out.push_back(n->text);
  return out;
}

const std::string& TextAt(const TestWorld& w, const std::string& path) {
  // Static because the function returns a reference, which a local string would leave dangling.
  // The visible words also tell a missing element or Text apart from one whose text is empty.
  static const std::string kNone = "(no text)";
  GameObject* go = w.Find(path);
  Text* t = go ? go->GetComponent<Text>() : nullptr;
  return t ? t->text() : kNone;
}

// One row of the table. A row expects either success, with check set and error null, or failure,
// with the exact error given and check null; when error is set, check is not called.
struct OverrideCase {
  const char* what;
  const char* elements;  // the children of a Canvas root
  std::function<void(const TestWorld&)> check;
  const char* error = nullptr;  // the load's one line, when it fails
};

// Override keys are paths from the instance's top element, with "." for the top itself, and
// components are named by type with an optional index from 0. The first rows load and inspect the
// tree; the later ones must fail, and their messages name the scene, the instance and the path or
// key at fault.
const OverrideCase kOverrideCases[] = {
    {"element keys; rect keys over the template's",
     R"([{"name": "S", "prefab": "TestSeat", "rect": {"position": [300, 0]},
          "overrides": {"Win": {"name": "Crown", "active": true, "rect": {"position": [0, 80]},
                                "sortingOrder": 3},
                        "Cards/Slot0": {"rect": {"rotation": 10}}}}])",
     [](const TestWorld& w) {
       GameObject* s = w.Find("Canvas/S");
       // The position comes from the instance and the size from the template: a "rect" replaces
       // the keys it gives and leaves the others.
       EXPECT_EQ(s->rect.anchoredPosition, (Vec2{300, 0}));
       EXPECT_EQ(s->rect.sizeDelta, (Vec2{200, 100}));
       // The override finds the element by its template name, Win; once built, it answers only to
       // the new name.
       EXPECT_EQ(w.Find("Canvas/S/Win"), nullptr);
       GameObject* crown = w.Find("Canvas/S/Crown");
       ASSERT_NE(crown, nullptr);
       EXPECT_TRUE(crown->activeInHierarchy());
       EXPECT_EQ(crown->rect.anchoredPosition, (Vec2{0, 80}));
       EXPECT_EQ(crown->sortingOrder, 3);
       GameObject* slot = w.Find("Canvas/S/Cards/Slot0");
       // Only the rotation was given, so the slot keeps its place and size inside Cards.
       EXPECT_FLOAT_EQ(slot->rect.localRotation, 10);
       EXPECT_EQ(slot->rect.anchoredPosition, (Vec2{-50, 0}));
       EXPECT_EQ(slot->rect.sizeDelta, (Vec2{40, 60}));
     }},
    {"component properties by type and by index; the rest stay",
     R"([{"name": "S", "prefab": "TestSeat",
          "overrides": {"Plate/Name": {"components": {"Text": {"text": "Ann", "color": "#F6D27A"}}},
                        "Plate": {"components": {"Image[0]": {"color": "#000000"}}},
                        ".": {"components": {"Note[1]": {"text": "B"}}}}}])",
     [](const TestWorld& w) {
       Text* name = w.Find("Canvas/S/Plate/Name")->GetComponent<Text>();
       EXPECT_EQ(name->text(), "Ann");
       EXPECT_EQ(name->color, Color::FromRGBA8(0xF6, 0xD2, 0x7A));
       EXPECT_FLOAT_EQ(name->fontSize, 20);
       EXPECT_EQ(w.Find("Canvas/S/Plate")->GetComponent<Image>()->color, Color::Black());
       // Note[1] is the second Note on the element, so the first keeps its "a".
       EXPECT_EQ(Notes(w.Find("Canvas/S")), (std::vector<std::string>{"a", "B"}));
     }},
    {"children added inside, bound within the instance",
     R"([{"name": "S", "prefab": "TestSeat",
          "overrides": {"Plate": {"children": [{"name": "Badge", "components": [
                          {"type": "Text", "text": "VIP"},
                          {"type": "SeatMarker", "refs": {"label": "Plate/Name", "slot": "Cards"}}]}]}}}])",
     [](const TestWorld& w) {
       GameObject* plate = w.Find("Canvas/S/Plate");
       // The template's own Name plus the added Badge, which goes after it.
       ASSERT_EQ(plate->childCount(), 2u);
       EXPECT_EQ(plate->children()[1]->name, "Badge");
       EXPECT_EQ(TextAt(w, "Canvas/S/Plate/Badge"), "VIP");
       auto* m = w.Find("Canvas/S/Plate/Badge")->GetComponent<SeatMarker>();
       // Both references start from the instance's top, not from Plate or Badge where the
       // component sits; "Cards" would not be found below those.
       EXPECT_EQ(m->slot, w.Find("Canvas/S/Cards"));
       EXPECT_EQ(m->label->gameObject(), w.Find("Canvas/S/Plate/Name"));
     }},
    {"the first child of a name is the one a path means",
     R"([{"name": "S", "prefab": "TestSeat",
          "overrides": {"Plate": {"children": [{"name": "Name", "components": [{"type": "Text", "text": "second"}]}]},
                        "Plate/Name": {"components": {"Text": {"text": "first"}}}}}])",
     [](const TestWorld& w) {
       GameObject* plate = w.Find("Canvas/S/Plate");
       ASSERT_EQ(plate->childCount(), 2u);
       // Both children are called Name, yet the change at "Plate/Name" lands on the template's
       // child and leaves the added one with "second".
       EXPECT_EQ(plate->children()[0]->GetComponent<Text>()->text(), "first");
       EXPECT_EQ(plate->children()[1]->GetComponent<Text>()->text(), "second");
     }},
    {"references resolve within each instance; refs change one by one",
     R"([{"name": "S", "prefab": "TestSeat"},
         {"name": "T", "prefab": "TestSeat",
          "overrides": {".": {"components": {"SeatMarker": {"refs": {"slot": "Cards/Slot1"}}}}}}])",
     [](const TestWorld& w) {
       auto* s = w.Find("Canvas/S")->GetComponent<SeatMarker>();
       auto* t = w.Find("Canvas/T")->GetComponent<SeatMarker>();
       // S and T come from the same template, so a label pointing into the other instance would
       // show a lookup that leaves its own copy. T changes just its slot and keeps the template's
       // label.
       EXPECT_EQ(s->label->gameObject(), w.Find("Canvas/S/Plate/Name"));
       EXPECT_EQ(s->slot, w.Find("Canvas/S/Cards/Slot0"));
       EXPECT_EQ(t->label->gameObject(), w.Find("Canvas/T/Plate/Name"));
       EXPECT_EQ(t->slot, w.Find("Canvas/T/Cards/Slot1"));
     }},
    {"nested templates: paths go down into an inner instance; the outer change wins",
     R"([{"name": "P", "prefab": "TestPair",
          "overrides": {"Right/Plate/Name": {"components": {"Text": {"text": "Outer"}}},
                        "Left/Win": {"active": true}}},
         {"name": "Q", "prefab": "TestPair",
          "overrides": {"Left/Plate/Name": {"components": {"Text": {"text": "Outermost"}}},
                        "Left": {"rect": {"position": [-120, 0]}}}}])",
     [](const TestWorld& w) {
       // P leaves the left name alone, so it shows what TestPair itself set; Q changes the same
       // text from outside and wins over that.
       EXPECT_EQ(TextAt(w, "Canvas/P/Left/Plate/Name"), "Inner");
       EXPECT_EQ(TextAt(w, "Canvas/P/Right/Plate/Name"), "Outer");
       EXPECT_TRUE(w.Find("Canvas/P/Left/Win")->activeInHierarchy());
       EXPECT_FALSE(w.Find("Canvas/P/Right/Win")->activeSelf());
       EXPECT_EQ(TextAt(w, "Canvas/Q/Left/Plate/Name"), "Outermost");
       EXPECT_EQ(w.Find("Canvas/Q/Left")->rect.anchoredPosition, (Vec2{-120, 0}));
       auto* left = w.Find("Canvas/Q/Left")->GetComponent<SeatMarker>();
       EXPECT_EQ(left->label->gameObject(), w.Find("Canvas/Q/Left/Plate/Name"));
     }},
    {"a template built on another: its added components count after the inner top's",
     R"([{"name": "V", "prefab": "TestVariant",
          "overrides": {".": {"components": {"Note[2]": {"text": "changed"}, "Note": {"text": "A"},
                                            "Note[1]": {"text": "B"}}},
                        "Cards/Slot1": {"active": true}}},
         {"name": "W", "prefab": "TestVariant"}])",
     [](const TestWorld& w) {
       // Notes 0 and 1 belong to the inner template's top and Note[2] is the one the variant adds.
       // A bare "Note" means index 0. W, without overrides, shows the three texts before any
       // change.
       EXPECT_EQ(Notes(w.Find("Canvas/V")), (std::vector<std::string>{"A", "B", "changed"}));
       EXPECT_EQ(Notes(w.Find("Canvas/W")), (std::vector<std::string>{"a", "variant", "added"}));
       EXPECT_TRUE(w.Find("Canvas/V/Cards/Slot1")->activeSelf());
       EXPECT_FALSE(w.Find("Canvas/W/Cards/Slot1")->activeSelf());
     }},
    {"an unknown path", R"([{"name": "S", "prefab": "TestSeat",
                            "overrides": {"Cards/Slot9": {"active": false}}}])",
     nullptr, R"(scene "Case": instance "S": no element "Cards/Slot9" in template "TestSeat")"},
    {"an unknown path inside an inner instance",
     R"([{"name": "P", "prefab": "TestPair", "overrides": {"Left/Plate/Nope": {"active": false}}}])",
     nullptr, R"(scene "Case": instance "P": no element "Left/Plate/Nope" in template "TestPair")"},
    {"a component the element lacks",
     R"([{"name": "S", "prefab": "TestSeat", "overrides": {"Plate": {"components": {"Text": {"text": "x"}}}}}])",
     nullptr,
     R"(scene "Case": instance "S": no component "Text" at "Plate" in template "TestSeat")"},
    {"an index past the element's components",
     R"([{"name": "S", "prefab": "TestSeat", "overrides": {".": {"components": {"Note[2]": {"text": "x"}}}}}])",
     nullptr,
     R"(scene "Case": instance "S": no component "Note[2]" at "." in template "TestSeat")"},
    {"a key a change does not have",
     R"([{"name": "S", "prefab": "TestSeat", "overrides": {"Win": {"visible": true}}}])", nullptr,
     R"(scene "Case": instance "S": override "Win": unknown key "visible")"},
    {"a component's type changed",
     R"([{"name": "S", "prefab": "TestSeat",
          "overrides": {"Plate": {"components": {"Image": {"type": "Text"}}}}}])",
     nullptr,
     R"(scene "Case": instance "S": override "Plate": component "Image" changes its type)"},
    {"a bad path", R"([{"name": "S", "prefab": "TestSeat", "overrides": {"Cards//Slot0": {}}}])",
     nullptr, R"(scene "Case": instance "S": bad override path "Cards//Slot0")"},
    {"overrides on an element that is no instance", R"([{"name": "X", "overrides": {}}])", nullptr,
     R"(scene "Case": element "X": "overrides" without a "prefab")"},
    {"a template that contains itself", R"([{"name": "L", "prefab": "TestLoop"}])", nullptr,
     R"(scene "Case": template "prefabs/TestLoop" contains itself)"},
};

TEST_F(SceneFileTest, InstancesOverrideTheirInnerElements) {
  for (const auto& c : kOverrideCases) {
    // Adds the row's title to each failure, since the checks of all rows share the same lines.
    SCOPED_TRACE(c.what);
    auto doc =
        nlohmann::json::parse(R"({"elements": [{"name": "Canvas", "rect": {"stretch": true}}]})");
    // The row gives just the children; they are set below a stretched Canvas, which is why the
    // checks look for paths such as Canvas/S.
    doc["elements"][0]["children"] = nlohmann::json::parse(c.elements);
    std::string error;
    const bool loaded = SceneFile::Build(world.engine(), "Case", doc, error);
    if (c.error) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(error, c.error);
      // Also leaves the world empty for the next row.
      EXPECT_TRUE(world.engine().roots().empty());
      continue;
    }
    // A failure here ends the whole test, so the rows after it do not run.
    ASSERT_TRUE(loaded) << error;
    c.check(world);
    // Every seat controller woke with its references bound.
    std::vector<SeatMarker*> markers;
    world.Find("Canvas")->GetComponentsInChildren(markers, true);
    // Without this the loop below would pass on an empty list.
    EXPECT_FALSE(markers.empty());
    for (auto* m : markers) EXPECT_TRUE(m->boundAtAwake) << m->gameObject()->Path();
    // Removed at once, because no frame runs between rows: a Canvas left behind could be found in
    // place of the next one or spoil the check for an empty world.
    world.engine().DestroyImmediate(world.Find("Canvas"));
  }
}

TEST_F(SceneFileTest, AReferenceAnOverrideBreaksFailsTheLoad) {
  // The override itself is valid, as the component exists; the load fails later, when the changed
  // reference is bound. That is why the message names SeatMarker.slot and not an override path.
  auto doc = nlohmann::json::parse(R"({"elements": [{"name": "S", "prefab": "TestSeat",
      "overrides": {".": {"components": {"SeatMarker": {"refs": {"slot": "Cards/Slot7"}}}}}}]})");
  std::string error;
  EXPECT_FALSE(SceneFile::Build(world.engine(), "Case", doc, error));
  EXPECT_NE(error.find(R"(SeatMarker.slot: no element there (looked for "Cards/Slot7"))"),
            std::string::npos)
      << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_TRUE(world.engine().roots().empty());
}

TEST_F(SceneFileTest, CodeCopiesATemplateWithOverrides) {
  ASSERT_TRUE(world.LoadScene("Sample"));
  GameObject* panel = world.Find("Canvas/Panel");
  PrefabRef seat = LoadPrefab("TestSeat");
  // The same override format as in scene files, given from code: "." renames the top element, and
  // the other key reaches an element inside it.
  GameObject* a =
      Instantiate(world.engine(), seat, panel, nlohmann::json::parse(R"({".": {"name": "A"},
                                  "Plate/Name": {"components": {"Text": {"text": "Asha"}}}})"));
  GameObject* b = Instantiate(world.engine(), seat, panel);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->name, "A");
  EXPECT_EQ(TextAt(world, "Canvas/Panel/A/Plate/Name"), "Asha");
  // The second copy still has the template's text, so the overrides given for the first did not
  // change the template.
  EXPECT_EQ(b->Find("Plate/Name")->GetComponent<Text>()->text(), "Nobody");
  EXPECT_TRUE(a->GetComponent<SeatMarker>()->boundAtAwake);
  EXPECT_EQ(a->GetComponent<SeatMarker>()->label->gameObject(), a->Find("Plate/Name"));
  // Counted after the two good copies, so that a half-built third one would show as a difference.
  const size_t children = panel->childCount();
  std::string error;
  // The last part of the path is cut short, so it matches nothing: the call returns null and puts
  // the reason into error.
  EXPECT_EQ(Instantiate(world.engine(), seat, panel,
                        nlohmann::json::parse(R"({"Plate/Nam": {"active": false}})"), &error),
            nullptr);
  EXPECT_EQ(error, R"(instance "TestSeat": no element "Plate/Nam" in template "prefabs/TestSeat")");
  // Time passes before the count so that removals waiting for a frame are done.
  world.Advance(0.1);
  EXPECT_EQ(panel->childCount(), children);
}

}  // namespace
