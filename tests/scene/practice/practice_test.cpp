/*
 * Plays the practice bench through its own buttons: pick a variation, deal, ask for the result,
 * reset. The hands are dealt at random, so a test that needs a certain outcome overwrites them
 * with Rig after the deal and before the result button is clicked. Checks then read what the seats
 * show, such as labels, winner marks and the message line, and the times at which the deal moves
 * on. The last two tests drive the Demo component instead and compare its log with its panel.
 */
#include <algorithm>
#include <set>

#include "platform/engine/GameObject.h"
#include "rules/Card.h"
#include "scene/practice/Bench.h"
#include "support/LogCapture.h"
#include "table/practice/Demo.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::Bench;
using kalvora::testing::C;
using kalvora::testing::kDealSeconds;
using rules::CardValue;

namespace {

using PracticeTest = Bench;

size_t DealtCount(const GamePlayManger& b) {
  size_t n = 0;
  for (auto* p : b.players) n += p->cards.size();
  return n;
}

TEST_F(PracticeTest, StartsWithNamedEmptySeatsAndTheStoredVariation) {
  // Stored before Load, because the bench reads the preference while it starts; written later, it
  // would not reach the drop-down.
  prefs.SetInt("Variation", 3);
  Load();
  ASSERT_EQ(bench->players.size(), 5u);
  std::set<std::string> names;
  for (auto* p : bench->players) {
    EXPECT_EQ(p->lblName->text(), p->playerName);
    EXPECT_TRUE(p->cards.empty());
    EXPECT_FALSE(p->winParticle->activeSelf());
    names.insert(p->playerName);
  }
  // A set drops duplicates, so five entries mean that no two seats share a name.
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(bench->dropdown->value(), 3);
  EXPECT_TRUE(bench->dealBtn->activeSelf());
  EXPECT_FALSE(bench->resultBtn->activeSelf());
  EXPECT_FALSE(bench->resetBtn->activeSelf());
  EXPECT_TRUE(bench->deck.empty());
  // Every pick on the drop-down is stored back.
  Pick(5);
  EXPECT_EQ(prefs.GetInt("Variation", -1), 5);
}

TEST_F(PracticeTest, TheDealRunsOnItsTimes) {
  Load();
  Pick(0);
  Click("Canvas/DealBtn");
  EXPECT_FALSE(bench->dealBtn->activeSelf());
  EXPECT_TRUE(bench->dropdown->locked);
  EXPECT_EQ(Message(), "Dealing Card to Players...");
  EXPECT_EQ(bench->deck.size(), 52u);
  EXPECT_EQ(bench->wildcardsLbl->text(), "");
  // A locked drop-down keeps its value.
  bench->dropdown->Choose(4);
  EXPECT_EQ(bench->dropdown->value(), 0);
  // Seconds after the press (the press itself was one frame) -> cards dealt.
  const struct {
    double at;
    size_t dealt;
  } steps[] = {{0.95, 0}, {1.05, 1}, {1.2, 2}, {1.05 + 0.15 * 14, 15}, {4.7, 15}};
  // The click has already run one frame of a sixtieth of a second. Starting from there keeps the
  // times in the table counted from the press, since each pass advances only by the difference
  // from the last time.
  double now = 1.0 / 60;
  for (const auto& s : steps) {
    // Cards fall at 1.0 s and every 0.15 s after it. At 1.2 s the second (1.15) is out but not the
    // third (1.3), and at 3.15 s the fifteenth (1.0 + 14 * 0.15 = 3.1) has just landed. The last
    // step, 4.7 s, lies just before the turn at 4.75 s, so the cards must still be closed.
    world.Advance(s.at - now);
    now = s.at;
    EXPECT_EQ(DealtCount(*bench), s.dealt) << "at " << s.at;
  }
  EXPECT_EQ(Message(), "");
  // In turn: seat 1, 2, ... each round.
  EXPECT_EQ(bench->players[0]->cards.size(), 3u);
  for (auto* p : bench->players)
    for (auto* c : p->cards) EXPECT_FALSE(c->isOpen());
  // The turn: 1.5 s after the wait that follows the last card.
  world.Advance(1.0 + 15 * 0.15 + 1.5 + 0.05 - now);
  for (auto* p : bench->players)
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(p->cards[i]->isOpen());
      EXPECT_EQ(p->cards[i]->gameObject()->parent(), p->cardPos[i]);
    }
  // This reaches 6.2 s, just short of the 6.25 s at which the result button appears; the next 0.1
  // s passes it.
  world.Advance(1.4);
  EXPECT_FALSE(bench->resultBtn->activeSelf());
  world.Advance(0.1);
  EXPECT_TRUE(bench->resultBtn->activeSelf());
  EXPECT_EQ(bench->deck.size(), 52u - 15u);
}

TEST_F(PracticeTest, FaceOffDealsFifteenOfTheTwentyTensToAces) {
  Load();
  Pick(4);
  Click("Canvas/DealBtn");
  // Four suits of the five values from ten to ace. The names are collected here, before time moves
  // on, because dealt cards leave the deck and only five remain at the end.
  ASSERT_EQ(bench->deck.size(), 20u);
  std::set<std::string> names;
  for (auto* c : bench->deck) {
    EXPECT_GE(c->Value(), CardValue::Ten);
    names.insert(c->gameObject()->name);
  }
  EXPECT_EQ(names.size(), 20u);
  EXPECT_TRUE(names.count("Club_Ten") && names.count("Spade_Ace"));
  world.Advance(kDealSeconds);
  EXPECT_EQ(DealtCount(*bench), 15u);
  EXPECT_EQ(bench->deck.size(), 5u);
  std::set<std::pair<int, int>> seen;
  for (auto* p : bench->players)
    for (auto* c : p->cards) {
      EXPECT_GE(c->Value(), CardValue::Ten);
      seen.insert({static_cast<int>(c->Type()), static_cast<int>(c->Value())});
    }
  // Pairs of suit and value go into a set, so fifteen entries prove that no card was dealt twice.
  EXPECT_EQ(seen.size(), 15u);
}

TEST_F(PracticeTest, OneWinnerIsNamedAndMarked) {
  Load();
  DealAll(0);
  Rig({{C("2S"), C("7H"), C("9C")},
       {C("AS"), C("AH"), C("AD")},
       {C("KS"), C("QS"), C("JS")},
       {C("4D"), C("4C"), C("9H")},
       {C("3H"), C("8H"), C("QH")}});
  Click("Canvas/ResultBtn");
  EXPECT_EQ(Message(), bench->players[1]->playerName + " is Winner");
  EXPECT_EQ(Winners(), (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(HandLabels(),
            (std::vector<std::string>{"HighCard", "Trail", "PureSequence", "Pair", "Color"}));
  EXPECT_FALSE(bench->resultBtn->activeSelf());
  EXPECT_TRUE(bench->resetBtn->activeSelf());
}

TEST_F(PracticeTest, MuflisNamesTheLowestPlainHand) {
  Load();
  DealAll(6);
  // The order is turned round: the three aces that would win a normal game lose here, and 2-3-5 in
  // mixed suits wins as it holds no pair, sequence or colour.
  Rig({{C("AS"), C("AH"), C("AD")},
       {C("KS"), C("QS"), C("JS")},
       {C("2D"), C("3C"), C("5H")},
       {C("4D"), C("4C"), C("9H")},
       {C("3H"), C("8H"), C("QH")}});
  Click("Canvas/ResultBtn");
  EXPECT_EQ(Message(), bench->players[2]->playerName + " is Winner");
  EXPECT_EQ(Winners(), (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(PracticeTest, ADrawListsEveryTiedSeat) {
  Load();
  DealAll(0);
  // Seats 1, 3 and 5 hold a pair of kings with a nine, in differing suits and, for seat 5, in
  // another order, so neither may break the tie. Rigged hands need not come from one deck: the
  // king of hearts appears twice.
  Rig({{C("KS"), C("KH"), C("9C")},
       {C("2S"), C("5H"), C("7D")},
       {C("KD"), C("KC"), C("9S")},
       {C("3D"), C("6C"), C("8H")},
       {C("9D"), C("KD"), C("KH")}});
  Click("Canvas/ResultBtn");
  const auto& p = bench->players;
  // The separator follows each name, the last one included, so the expected text ends with it.
  EXPECT_EQ(Message(), " Draw : " + p[0]->playerName + " , " + p[2]->playerName + " , " +
                           p[4]->playerName + " , ");
  EXPECT_EQ(Winners(), (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(PracticeTest, NineNineNineShowsPoints) {
  Load();
  DealAll(5);
  Rig({{C("9S"), C("9H"), C("9C")},
       {C("10S"), C("JH"), C("QD")},
       {C("2D"), C("8C"), C("9H")},
       {C("4D"), C("4C"), C("KH")},
       {C("3H"), C("8H"), C("AH")}});
  Click("Canvas/ResultBtn");
  // Each card gives one digit, the highest first, and ten, the face cards and the ace count as
  // zero: 2-8-9 reads 982, 4-4-K reads 440 and 3-8-A reads 830. Three zeros are shown as a single
  // "0".
  EXPECT_EQ(HandLabels(), (std::vector<std::string>{"999", "0", "982", "440", "830"}));
  EXPECT_EQ(Message(), bench->players[0]->playerName + " is Winner");
}

TEST_F(PracticeTest, AReplacedWildCardKeepsAlternating) {
  Load();
  DealAll(1);
  EXPECT_EQ(bench->wildcardsLbl->text(), "Wild Card : \n Ace , King , Four , Seven , ");
  // The seven is wild here and fills the gap between ten and queen as a jack. The sequence is not
  // a pure one, because the ten is a spade and the queen a heart. The other seats hold no ace,
  // king, four or seven, so nothing of theirs is replaced.
  Rig({{C("10S"), C("QH"), C("7C")},
       {C("2S"), C("5H"), C("9D")},
       {C("3D"), C("6C"), C("8H")},
       {C("2D"), C("6S"), C("8C")},
       {C("3C"), C("5D"), C("10H")}});
  Click("Canvas/ResultBtn");
  EXPECT_EQ(HandLabels()[0], "Sequence");
  CardObject* seven = bench->players[0]->cards[2];
  const float width = seven->gameObject()->size().x;
  // Shown: the evaluated card (J of hearts) first, then the dealt one, and so on.
  auto shows = [&](const char* card) {
    // Both the card's data and its picture must match, so a change of one without the other is
    // caught.
    rules::Card c = C(card);
    return seven->card == c &&
           seven->image()->spriteName() == Assets::Normalise(CardObject::FacePath(c));
  };
  EXPECT_TRUE(shows("JH"));
  double t = 0;
  for (int cycle = 0; cycle < 4; ++cycle) {
    world.Advance(1.0);  // held at full width
    t += 1.0;
    EXPECT_TRUE(shows(cycle % 2 == 0 ? "JH" : "7C")) << "cycle " << cycle;
    EXPECT_NEAR(seven->gameObject()->size().x, width, 0.5f);
    world.Advance(1.45);  // narrowed and turned to the other card
    t += 1.45;
    EXPECT_TRUE(shows(cycle % 2 == 0 ? "7C" : "JH")) << "cycle " << cycle;
  }
  // The other seats' cards were not replaced and stay as dealt.
  for (size_t s = 1; s < 5; ++s)
    for (auto* c : bench->players[s]->cards) EXPECT_NEAR(c->gameObject()->size().x, width, 0.5f);
  // Until the bench is reset, which reloads the scene.
  Click("Canvas/ResetBtn");
  world.Frames(2);
  // The reload builds a new bench, so the pointer from before it must not be used any more.
  bench = world.Find<GamePlayManger>();
  ASSERT_NE(bench, nullptr);
  EXPECT_TRUE(bench->dealBtn->activeSelf());
  EXPECT_FALSE(bench->resetBtn->activeSelf());
  for (auto* p : bench->players) EXPECT_TRUE(p->cards.empty());
  EXPECT_EQ(bench->dropdown->value(), 1);  // the stored choice
}

TEST_F(PracticeTest, JokerDrawsOneWildValue) {
  Load();
  DealAll(2);
  ASSERT_EQ(bench->wildcards.size(), 1u);
  const CardValue wild = bench->wildcards[0];
  EXPECT_EQ(bench->wildcardsLbl->text(),
            "Wild Card : \n " + std::string(rules::CardValueName(wild)) + " , ");
  // Two cards of the wild value with any third make a trail of the third;
  // the other seats hold no wild card.
  std::vector<CardValue> plain;
  // Leaves twelve values in rising order, indices 0 to 11.
  for (int v = 2; v <= 14; ++v)
    if (static_cast<CardValue>(v) != wild) plain.push_back(static_cast<CardValue>(v));
  using rules::CardType;
  auto card = [](CardType t, CardValue v) { return rules::Card(t, v); };
  // With five as the wild value, plain[3] is six, and 5-5-6 turns into three sixes.
  std::vector<std::vector<rules::Card>> hands{
      {card(CardType::Spade, wild), card(CardType::Heart, wild), card(CardType::Club, plain[3])}};
  // Seat by seat the indices are 0-5-8, 1-6-9, 2-7-10 and 3-8-11. Gaps of at least three and three
  // different suits rule out a pair, a sequence or a colour, so none of them can rival the trail.
  for (int s = 1; s < 5; ++s)
    hands.push_back({card(CardType::Spade, plain[static_cast<size_t>(s - 1)]),
                     card(CardType::Heart, plain[static_cast<size_t>(s + 4)]),
                     card(CardType::Diamond, plain[static_cast<size_t>(s + 7)])});
  Rig(hands);
  Click("Canvas/ResultBtn");
  EXPECT_EQ(HandLabels()[0], "Trail");
  EXPECT_EQ(Message(), bench->players[0]->playerName + " is Winner");
  // Both wild cards were replaced (by the third card's value) and alternate.
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(bench->players[0]->cards[i]->Value(), plain[3]);
  EXPECT_EQ(bench->players[0]->cards[2]->card, hands[0][2]);
}

TEST_F(PracticeTest, LowestJokerMakesTheLowestValueWild) {
  Load();
  DealAll(3);
  // The lowest value is taken hand by hand: other seats hold twos and threes, yet the fives of
  // seat 1 are wild and join the nine as a trail. No other seat has its lowest value twice.
  Rig({{C("5S"), C("5H"), C("9C")},
       {C("2S"), C("5H"), C("9D")},
       {C("3D"), C("6C"), C("8H")},
       {C("2D"), C("6S"), C("8C")},
       {C("3C"), C("5D"), C("10H")}});
  Click("Canvas/ResultBtn");
  EXPECT_EQ(HandLabels()[0], "Trail");
  EXPECT_EQ(Message(), bench->players[0]->playerName + " is Winner");
}

TEST_F(PracticeTest, SpecialHandDealWritesFiveHands) {
  Load();
  kalvora::testing::LogCapture capture;
  auto* demo = world.Find<Demo>();
  ASSERT_NE(demo, nullptr);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // A new seed for each round gives forty repeatable deals, and clearing the capture keeps the
    // earlier rounds' lines out of the count.
    demo->random.seed(seed);
    capture.Clear();
    Click("Canvas/SpecialBtn");
    const std::vector<std::string> log = capture.Of("Demo");
    EXPECT_TRUE(world.Find("Canvas/DemoPanel")->activeSelf());
    const std::string text = demo->lbl->text();
    ASSERT_EQ(log.size(), 5u);
    // The last line has no line break after it, hence the one added.
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    EXPECT_EQ(lines, 5u);
    for (int i = 0; i < 5; ++i) {
      const std::string& line = log[static_cast<size_t>(i)];
      EXPECT_EQ(line.rfind("Player " + std::to_string(i + 1) + " - ", 0), 0u) << line;
      EXPECT_NE(text.find(line), std::string::npos);
      // Two commas separate three cards.
      EXPECT_EQ(std::count(line.begin(), line.end(), ','), 2) << line;
    }
    // Fifteen different cards were dealt from the one deck.
    EXPECT_EQ(demo->deck.size(), 52u - 15u);
  }
}

TEST_F(PracticeTest, VariationSweepLogsEveryVariation) {
  Load();
  std::vector<std::string> log;
  {
    // The capture lives only in this block, so the lines are copied out before it ends.
    const kalvora::testing::LogCapture capture;
    Click("Canvas/SweepBtn");
    log = capture.Of("Demo");
  }
  ASSERT_EQ(log.size(), 14u);
  // The lines come in the order of the codes, so the code serves as the index into the log.
  for (int code = 0; code <= 13; ++code) {
    const std::string name(rules::GetVariationName(code));
    EXPECT_EQ(log[static_cast<size_t>(code)].rfind(name + " : {\"result\":", 0), 0u)
        << log[static_cast<size_t>(code)];
  }
  Click("Canvas/DemoPanel/CloseBtn");
  EXPECT_FALSE(world.Find("Canvas/DemoPanel")->activeSelf());
}

}  // namespace
