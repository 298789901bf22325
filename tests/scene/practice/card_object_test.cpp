/*
 * Checks how a single card object draws itself: which picture it shows for its suit, rank, open
 * flag and theme back, and when the coloured joker frame around it exists. Each test builds its
 * cards from the "Card" prefab through one helper, changes them through their setters, and reads
 * back the sprite name or the frame object. No seats or dealing take part, apart from one call
 * into the rules that picks out the wild cards.
 */
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "rules/GameRules.h"
#include "table/CardObject.h"

using namespace kalvora;
using namespace kalvora::engine;
using rules::Card;
using rules::CardType;
using rules::CardValue;

namespace {

class CardObjectTest : public ::testing::Test {
 protected:
  // The card is written straight into its field, and the SetIsOpen call after it does the drawing.
  // With the two swapped, the picture would still be that of the earlier card.
  CardObject* Make(Card card, bool open) {
    GameObject* go = Instantiate(world.engine(), LoadPrefab("Card"), nullptr);
    EXPECT_NE(go, nullptr);
    auto* c = go->GetComponent<CardObject>();
    c->card = card;
    c->SetIsOpen(open);
    return c;
  }
  static std::string Shown(const CardObject* c) { return c->image()->spriteName(); }
  TestWorld world;
};

TEST_F(CardObjectTest, FacesAreNamedBySuitAndRank) {
  const struct {
    CardType type;
    CardValue value;
    const char* path;
  } cases[] = {{CardType::Heart, CardValue::Ace, "Cards\\Heart_Ace"},
               {CardType::Club, CardValue::Two, "Cards\\Club_Two"},
               {CardType::Spade, CardValue::Ten, "Cards\\Spade_Ten"},
               {CardType::Diamond, CardValue::Queen, "Cards\\Diamond_Queen"}};
  for (const auto& k : cases) {
    EXPECT_EQ(CardObject::FacePath(Card(k.type, k.value)), k.path);
    CardObject* c = Make(Card(k.type, k.value), true);
    // FacePath answers with a backslash while the image reports a normalised name,
    // "Cards\Heart_Ace" becoming "Cards/Heart_Ace", so the expected path has to be normalised as
    // well.
    EXPECT_EQ(Shown(c), Assets::Normalise(k.path));
    ASSERT_TRUE(c->image()->sprite);
    EXPECT_EQ(c->image()->sprite->width, 240);  // the generated face, found by path
  }
}

TEST_F(CardObjectTest, ClosedOrSuitlessCardsShowTheBack) {
  CardObject* closed = Make(Card(CardType::Heart, CardValue::Ace), false);
  EXPECT_EQ(Shown(closed), "Cards/Close");
  CardObject* other = Make(Card(CardType::Other, CardValue::Ace), true);
  EXPECT_EQ(Shown(other), "Cards/Close");
  // The theme's back wins over the plain one.
  closed->themeBackCard = Assets::LoadSprite("Chips/Chip_1");
  // The theme back is a plain field, so the card must be told to redraw; the setters used below
  // redraw on their own.
  closed->UpdateGUI();
  EXPECT_EQ(Shown(closed), "Chips/Chip_1");
  // Writing the suit, the rank or the open flag redraws.
  closed->SetIsOpen(true);
  EXPECT_EQ(Shown(closed), "Cards/Heart_Ace");
  closed->SetValue(CardValue::King);
  EXPECT_EQ(Shown(closed), "Cards/Heart_King");
  closed->SetType(CardType::Club);
  EXPECT_EQ(Shown(closed), "Cards/Club_King");
}

TEST_F(CardObjectTest, TheJokerFrameSurroundsOpenCardsInTheSuitsColour) {
  CardObject* closed = Make(Card(CardType::Heart, CardValue::Seven), false);
  closed->setAsJocker();
  EXPECT_EQ(closed->jObj, nullptr);

  const struct {
    CardType type;
    bool red;
  } cases[] = {{CardType::Heart, true},
               {CardType::Diamond, true},
               {CardType::Club, false},
               {CardType::Spade, false}};
  for (const auto& k : cases) {
    CardObject* c = Make(Card(k.type, CardValue::Seven), true);
    c->setAsJocker();
    ASSERT_NE(c->jObj, nullptr);
    EXPECT_EQ(c->jObj->parent(), c->gameObject());
    const Vec2 size = c->gameObject()->size(), frame = c->jObj->size();
    // A card 100 wide gets a frame 125 wide, which, once centred, leaves 12.5 showing on either
    // side.
    EXPECT_FLOAT_EQ(frame.x, size.x * 1.25f);
    EXPECT_FLOAT_EQ(frame.y, size.y * 1.25f);
    // Centred on the card.
    const Rect a = c->gameObject()->WorldRect(), b = c->jObj->WorldRect();
    EXPECT_NEAR(a.x + a.width / 2, b.x + b.width / 2, 0.01f);
    EXPECT_NEAR(a.y + a.height / 2, b.y + b.height / 2, 0.01f);
    const Color col = c->jObj->GetComponent<Image>()->color;
    EXPECT_EQ(col.r > 0.5f, k.red);
    EXPECT_LT(col.g, 0.2f);
    // Once.
    GameObject* first = c->jObj;
    c->setAsJocker();
    EXPECT_EQ(c->jObj, first);
    EXPECT_EQ(c->gameObject()->childCount(), 1u);
  }
}

TEST_F(CardObjectTest, ClosingRemovesTheFrameForGood) {
  CardObject* c = Make(Card(CardType::Spade, CardValue::Ace), true);
  c->setAsJocker();
  // The handle turns false once the frame is destroyed, which the raw pointer could not tell. The
  // child count is read only after a further frame has run.
  Ref<GameObject> frame = c->jObj->ref();
  c->SetIsOpen(false);
  EXPECT_EQ(c->jObj, nullptr);
  EXPECT_FALSE(frame);
  c->SetIsOpen(true);
  EXPECT_EQ(c->jObj, nullptr);
  world.Frames(1);
  EXPECT_EQ(c->gameObject()->childCount(), 0u);
}

TEST_F(CardObjectTest, FindAllJokerMarksTheWildViews) {
  CardObject* a = Make(Card(CardType::Spade, CardValue::Ace), true);
  CardObject* b = Make(Card(CardType::Heart, CardValue::Five), true);
  CardObject* s = Make(Card(CardType::Club, CardValue::Seven), true);
  std::vector<rules::CardView*> views{a, b, s};
  // Variation 1 makes ace, king, four and seven wild, so the five is left out. The result keeps
  // the order of the views passed in.
  auto wild = rules::FindAllJoker(views, 1, nullptr);
  ASSERT_EQ(wild.size(), 2u);
  EXPECT_EQ(wild[0], a);
  EXPECT_EQ(wild[1], s);
  for (auto* v : wild) static_cast<CardObject*>(v)->setAsJocker();
  EXPECT_NE(a->jObj, nullptr);
  EXPECT_EQ(b->jObj, nullptr);
}

}  // namespace
