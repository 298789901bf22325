// The lobby as a person meets it, with the program started as it starts and
// the game socket the test's: the chip check at its edge, the first presses,
// private and custom tables, table codes, the reward popups and the
// interstitial pacing on return, a toast left for the lobby, the settings and
// the languages, the help form and the hidden tap counter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/news/NewsPopup.h"
#include "lobby/spin/RewardsAds.h"
#include "platform/engine/ui/Controls.h"
#include "scene/screens/ProgramWorld.h"
#include "ui/HintManager.h"
#include "ui/Localization.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"
#include "ui/Widgets.h"

using namespace kalvora;
using namespace kalvora::engine;

namespace {

// The slider's positions are indexes into this list: 0 gives 100, 2 gives 1,000, 3 gives 5,000.
// The first entry also sets the limit of the chip check, 128 * 100 = 12,800.
const std::vector<std::int64_t> kBoots = {100, 500, 1000, 5000, 10000};

// Swaps the reward, offer and interstitial openers for counters, so tests can tell what the lobby
// asked for without the real popups. Tests go through Arrive for a finished return to the lobby,
// or call Begin alone when they must change something before the start sequence runs.
class LobbyTest : public kalvora::testing::ProgramWorld {
 public:
  void SetUp() override {
    ProgramWorld::SetUp();
    // These statics outlive a scene and a test, so they are put back both before and after each
    // test; a count left by one test would shift the pacing in the next.
    LobbyRewards::ResetForTests();
    HomeScene::showAdsCount = 0;
    HomeScene::pendingToast.clear();
    // The hooks hold a pointer to this fixture, so they must not be called once the test is over.
    LobbyRewards::OpenRewardPopup = [this] { ++rewardPopups; };
    LobbyRewards::OpenOfferPopup = [this] { ++offerPopups; };
    LobbyRewards::ShowInterstitial = [this] { ++interstitials; };
  }
  void TearDown() override {
    LobbyRewards::ResetForTests();
    HomeScene::showAdsCount = 0;
    HomeScene::pendingToast.clear();
    ProgramWorld::TearDown();
  }

  // The lobby after a table (the socket up), its start sequence run.
  void Arrive(std::int64_t silver = 1'000'000) {
    // Set before the start, since a lobby that finds the socket down starts it and then shows no
    // interstitial.
    socket.connected = true;
    ASSERT_TRUE(Begin());
    GameManager::Silver = silver;
    // 0.5 s, the player info, 1 s: the loading view goes.
    for (int i = 0; i < 100 && !lobby().showInterstitialAd; ++i) world.Advance(0.05);
    // The wait takes at most 100 steps of 0.05 s, 5 s in all, and stops at the flag. Waits in the
    // tests count from this moment, not from the start of the scene.
    ASSERT_TRUE(lobby().showInterstitialAd);
    ASSERT_FALSE(gf->loadingView1->activeSelf());
  }
  // The program started on the lobby, a signed-in social player whose
  // picture is there already (nothing to fetch).
  [[nodiscard]] bool Begin() {
    if (!Start("HomeScene")) return false;
    GameManager::bootAmountList = kBoots;
    GameManager::UserId = "42";
    // True means the lesson was already given. With either flag false the first press on its mode
    // opens a lesson and asks for no table.
    GameManager::isShowHowToPlay = true;
    GameManager::isShowLernVariation = true;
    GameManager::socialImage = std::make_shared<Texture>();
    GameManager::socialImage->Resize(4, 4);
    // False lets the caller's assertion end the test before lobby() dereferences the scene.
    return HomeScene::intance != nullptr;
  }
  // The toast as the controller shows it.
  static std::string Toasted(const std::string& text) {
    // The controller wraps a toast at 100, so expected texts get the same wrapping before they are
    // compared.
    return ExtentionMethods::WrapText(text, 100);
  }
  static std::string Tr(const std::string& key) {
    return LocalizationManager::intance->getStringWithFont(key);
  }
  HomeScene& lobby() { return *HomeScene::intance; }
  CreateTableDialoag& dialog() { return *CreateTableDialoag::intance; }
  // An object that does not exist counts as not shown, and so does an active one under an inactive
  // parent.
  bool Shows(const std::string& path) {
    GameObject* go = world.Find(path);
    return go && go->activeInHierarchy();
  }
  // The path must lead to an object with a Text, because both results are dereferenced directly.
  std::string Text(const std::string& path) {
    return world.Find(path)->GetComponent<engine::Text>()->text();
  }
  // The table request sent last, or null.
  const protocol::Json* TableRequest() {
    // The result points into the socket's own record, so read it before more requests are sent.
    const auto* s = socket.Last("REQUEST_TABLE");
    return s ? &s->body : nullptr;
  }

  int rewardPopups = 0, offerPopups = 0, interstitials = 0;
};

// ------------------------------------------------------------ chip check ---

struct ModeCase {
  const char* button;
  std::int64_t roomType;
};

// Each mode runs through both tests: the exact limit and one chip below it.
class ChipCheckTest : public LobbyTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ChipCheckTest, ExactlyOneHundredTwentyEightSmallestBootsMayPlayOneChipLessMayNot) {
  const ModeCase& c = GetParam();
  // 128 * 100 = 12,800 chips, the smallest balance that may play.
  Arrive(128 * kBoots.front());
  ClickOn(c.button);
  const protocol::Json* request = TableRequest();
  ASSERT_NE(request, nullptr) << gf->lastToast;
  EXPECT_EQ((*request)["RoomType"], c.roomType);
  EXPECT_EQ((*request)["BootAmount"], GameManager::playbleBootAmount());
  EXPECT_EQ((*request)["CurrencyType"], 0);
  EXPECT_EQ(GameManager::RoomType, c.roomType);
  // The loading view stays up because the request has no answer yet.
  EXPECT_TRUE(gf->loadingView1->activeSelf());
}

TEST_P(ChipCheckTest, OneChipLessIsRefusedWithTheToast) {
  const ModeCase& c = GetParam();
  // 12,799 chips. No request may leave, and the scene must stay.
  Arrive(128 * kBoots.front() - 1);
  ClickOn(c.button);
  EXPECT_EQ(socket.Count("REQUEST_TABLE"), 0);
  EXPECT_EQ(gf->lastToast, Toasted("You don't have sufficient chips. Please buy chips."));
  EXPECT_EQ(Scene(), "HomeScene");
}

// The room type doubles as the test's name, so it must be different in each case. Types 2 and 3
// belong to the private tables tested further down.
INSTANTIATE_TEST_SUITE_P(Modes, ChipCheckTest,
                         ::testing::Values(ModeCase{"Canvas/Menu/Content/Simple", 0},
                                           ModeCase{"Canvas/Menu/Content/Variation", 1},
                                           ModeCase{"Canvas/Menu/Content/KittySimple", 4},
                                           ModeCase{"Canvas/Menu/Content/KittyVariation", 5}),
                         [](const auto& info) { return std::to_string(info.param.roomType); });

TEST_F(LobbyTest, TheAnswersRoomLoadsTheTable) {
  Arrive();
  ClickOn("Canvas/Menu/Content/Simple");
  // The room id comes from the answer, and the table scene loads only after it; the press alone
  // just sends the request.
  ASSERT_TRUE(socket.Answer("REQUEST_TABLE",
                            {{"StatusCode", 200}, {"Message", "Success"}, {"RoomId", "123456"}}));
  world.Advance(1.5);
  EXPECT_EQ(Scene(), "GameScene");
  EXPECT_EQ(GameManager::RoomId, "123456");
}

// ------------------------------------------------------- first presses ---

TEST_F(LobbyTest, TheFirstSimplePressOnAFreshInstallOpensHowToPlayAndStartsNoGame) {
  Arrive();
  // Cleared after Arrive, because Begin sets it to true.
  GameManager::isShowHowToPlay = false;
  ClickOn("Canvas/Menu/Content/Simple");
  EXPECT_TRUE(lobby().TutorialUI->isOpen);
  EXPECT_EQ(socket.Count("REQUEST_TABLE"), 0);
  // The flag is set as the lesson opens, not when it ends, so the next press already plays.
  EXPECT_TRUE(GameManager::isShowHowToPlay);
  // The panels step through to the end and close the popup.
  world.Advance(2.5);
  ClickOn("Canvas/HowToPlayPopup/Step0/Next");
  world.Advance(0.5);
  ClickOn("Canvas/HowToPlayPopup/Step1/Next");
  world.Advance(0.5);
  ClickOn("Canvas/HowToPlayPopup/Step2/Finish");
  world.Advance(1);
  EXPECT_FALSE(lobby().TutorialUI->isOpen);
  ClickOn("Canvas/Menu/Content/Simple");
  // One request in all: the second press sent it, the first none.
  EXPECT_EQ(socket.Count("REQUEST_TABLE"), 1);
}

TEST_F(LobbyTest, TheFirstVariationPressTeachesTheVariations) {
  Arrive();
  GameManager::isShowLernVariation = false;
  ClickOn("Canvas/Menu/Content/Variation");
  EXPECT_TRUE(lobby().learnVariationPopup->isOpen);
  EXPECT_EQ(socket.Count("REQUEST_TABLE"), 0);
  world.Advance(0.5);
  ClickOn("Canvas/LearnVariationPopup/Box/Muflis");
  // Muflis has index 2 in the texts and the buttons alike; choosing it must also take the active
  // colour from button 0.
  EXPECT_EQ(lobby().variationDetailLbl->text(), Tr(lobby().variationTexts[2]));
  EXPECT_EQ(lobby().variationBtns[2]->GetComponent<Image>()->color, lobby().variationActiveColor);
  EXPECT_EQ(lobby().variationBtns[0]->GetComponent<Image>()->color, lobby().variationDeactiveColor);
}

// ------------------------------------------------- private and custom ---

TEST_F(LobbyTest, AGuestsPrivatePressShowsTheToastAndNoDialog) {
  Arrive();
  // Type 1 is a guest here. It is set after the start and read at the press.
  GameManager::LoginType = 1;
  ClickOn("Canvas/Menu/Content/Private");
  EXPECT_EQ(gf->lastToast, Toasted("This feature cannot access in Guest Account."));
  EXPECT_FALSE(dialog().createTablePopup->isOpen);
}

TEST_F(LobbyTest, AGuestsCustomPressOpensTheDialog) {
  Arrive();
  GameManager::LoginType = 1;
  ClickOn("Canvas/Menu/Content/Custom");
  EXPECT_TRUE(dialog().createTablePopup->isOpen);
}

TEST_F(LobbyTest, TheDialogAtSliderPositionZero) {
  // Nine digits, to show the grouping of thousands in the dialog's text.
  Arrive(123'456'789);
  ClickOn("Canvas/Menu/Content/Custom");
  ASSERT_TRUE(dialog().createTablePopup->isOpen);
  EXPECT_EQ(dialog().slider->value(), 0);
  const std::string c = GameManager::CurrentCoinSprite();
  std::string chips = Tr("You have %s chips.");
  // The placeholder must be present in the translation: if find returned npos, replace would
  // throw.
  chips.replace(chips.find("%s"), 2, c + " 123,456,789");
  EXPECT_EQ(dialog().ChipsLbl->text(), chips);
  EXPECT_EQ(dialog().MinLbl->text(), c + " 100");
  EXPECT_EQ(dialog().MaxLbl->text(), c + " 10,000");
  // The pot limit is 1,024 times the boot and the largest bet 128 times: 100 gives 102,400 and
  // 12,800, and 5,000 gives 5,120,000 and 640,000.
  EXPECT_EQ(dialog().LeftLbl->text(),
            Tr("Boot amount :") + " " + c + " 100\n" + Tr("Pot limit :") + " " + c + " 102,400");
  EXPECT_EQ(dialog().RightLbl->text(),
            Tr("Number of Blinds :") + " 4\n" + Tr("Maximum bet value :") + " " + c + " 12,800");
  // The slider moves the figures; the blinds stay 4.
  dialog().slider->SetValue(3);
  EXPECT_EQ(dialog().LeftLbl->text(), Tr("Boot amount :") + " " + c + " 5,000\n" +
                                          Tr("Pot limit :") + " " + c + " 5,120,000");
  EXPECT_EQ(dialog().RightLbl->text(),
            Tr("Number of Blinds :") + " 4\n" + Tr("Maximum bet value :") + " " + c + " 640,000");
}

TEST_F(LobbyTest, TheDialogOpensAtZeroAgainAfterAMove) {
  Arrive();
  ClickOn("Canvas/Menu/Content/Custom");
  // Position 4 is a boot of 10,000. If the dialog kept it over closing, the second opening would
  // offer that boot instead of 100.
  dialog().slider->SetValue(4);
  world.Advance(0.5);
  ClickOn("Canvas/CreateTable/Popup/Box/Close");
  world.Advance(0.5);
  ClickOn("Canvas/Menu/Content/Custom");
  EXPECT_EQ(dialog().slider->value(), 0);
  EXPECT_EQ(dialog().ChosenBoot(), 100);
}

// A private table adds 2 to the room type and variations add 1, which gives 0 to 3 over the four
// cases.
struct CreateCase {
  const char* button;
  bool variation;
  std::int64_t roomType;
};

class CreateTableTest : public LobbyTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateTableTest, TheChosenBootAndTheToggleMakeTheRequest) {
  const CreateCase& c = GetParam();
  // 128,000 chips cover a boot of 1,000 exactly and nothing above it.
  Arrive(128 * 1000);
  ClickOn(c.button);
  world.Advance(0.5);
  ClickOn("Canvas/CreateTable/Popup/Box/Variation");
  // The toggle starts off, so the plain table presses it twice and shows on the way that it can be
  // taken back.
  if (!c.variation) ClickOn("Canvas/CreateTable/Popup/Box/Variation");
  EXPECT_EQ(dialog().CTVariationToggle->isOn(), c.variation);
  // 5,000 needs 640,000 chips: refused, the dialog stays.
  dialog().slider->SetValue(3);
  ClickOn("Canvas/CreateTable/Popup/Box/Create");
  // Refused in the player's language.
  EXPECT_EQ(gf->lastToast, Toasted(Tr("You don't have sufficient chips. Please buy chips.")));
  EXPECT_TRUE(dialog().createTablePopup->isOpen);
  // No request so far, so the one read below can only come from the second press on Create.
  EXPECT_EQ(socket.Count("REQUEST_TABLE"), 0);
  // 1,000 is exactly covered.
  dialog().slider->SetValue(2);
  ClickOn("Canvas/CreateTable/Popup/Box/Create");
  const protocol::Json* request = TableRequest();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ((*request)["RoomType"], c.roomType);
  EXPECT_EQ((*request)["BootAmount"], 1000);
  EXPECT_FALSE(dialog().createTablePopup->isOpen);
}

INSTANTIATE_TEST_SUITE_P(Tables, CreateTableTest,
                         ::testing::Values(CreateCase{"Canvas/Menu/Content/Custom", false, 0},
                                           CreateCase{"Canvas/Menu/Content/Custom", true, 1},
                                           CreateCase{"Canvas/Menu/Content/Private", false, 2},
                                           CreateCase{"Canvas/Menu/Content/Private", true, 3}),
                         [](const auto& info) { return std::to_string(info.param.roomType); });

// ----------------------------------------------------------- table code ---

TEST_F(LobbyTest, ABlankTableCodeIsRefused) {
  Arrive();
  lobby().ETC_codeInput->SetText("   ");
  ClickOn("Canvas/TableCode/Join");
  // The blank at the end is part of the toast's text and of the exact comparison.
  EXPECT_EQ(gf->lastToast, Toasted("Enter valid Table Code "));
  EXPECT_FALSE(GameManager::goToInvitation);
  world.Advance(1.5);
  EXPECT_EQ(Scene(), "HomeScene");
}

TEST_F(LobbyTest, ACodeWithSurroundingBlanksIsTakenAsTyped) {
  Arrive(0);  // no chip check here
  lobby().ETC_codeInput->SetText(" 482913  ");
  ClickOn("Canvas/TableCode/Join");
  // Blanks matter for refusing an empty code, but they are not cut from one that is accepted: the
  // room id keeps one in front and two behind.
  EXPECT_EQ(GameManager::RoomId, " 482913  ");
  EXPECT_TRUE(GameManager::goToInvitation);
  world.Advance(1.5);
  EXPECT_EQ(Scene(), "GameScene");
}

// -------------------------------------------------- the popups on return ---

TEST_F(LobbyTest, TheRewardPopupOpensTwoAndAHalfSecondsAfterTheReturn) {
  // Three is the highest count that still lets the popup open; the next test shows that four stops
  // it.
  LobbyRewards::currentAds = 3;
  Arrive();
  // 2.4 s and then 0.2 s more enclose the 2.5 s delay from both sides.
  world.Advance(2.4);
  EXPECT_EQ(rewardPopups, 0);
  world.Advance(0.2);
  EXPECT_EQ(rewardPopups, 1);
}

TEST_F(LobbyTest, NoRewardPopupAfterFourRewards) {
  LobbyRewards::currentAds = 4;
  Arrive();
  world.Advance(5);
  EXPECT_EQ(rewardPopups, 0);
  // Neither popup may come, so the offer does not step in for the reward.
  EXPECT_EQ(offerPopups, 0);
}

TEST_F(LobbyTest, TheOfferPopupFirstWhenReady) {
  // The news names an offer whose picture this run has downloaded already.
  NewsPopup::offerTexture = std::make_shared<Texture>();
  NewsPopup::offerTexture->Resize(8, 4);
  // The picture, this flag and the news entry together make the offer ready; the picture must
  // count as downloaded, because the test fetches nothing.
  NewsPopup::offerDownloaded = true;
  WebSeviceData::inAppDetails = {
      {"StatusCode", 200},
      {"Content",
       {{"NewsList",
         {{{"NewsId", 1}, {"Title", "Offer"}, {"Detail", ""}, {"Type", 1}, {"Image", "x"}}}}}}};
  Arrive();
  world.Advance(5);
  EXPECT_TRUE(Shows("Canvas/News/Offer"));
  // Compares the pointers, so the popup has to use the downloaded texture itself and not another
  // with the same content.
  EXPECT_EQ(NewsPopup::intance->offerImage->texture, NewsPopup::offerTexture);
  EXPECT_EQ(rewardPopups, 0);
  // The fixture's own resets do not name these statics, so the test puts them back for the next
  // one.
  WebSeviceData::inAppDetails = nullptr;
  NewsPopup::ResetForTests();
}

TEST_F(LobbyTest, AGameModePressCancelsTheWaitingRewardPopup) {
  Arrive(0);
  ClickOn("Canvas/Menu/Content/Simple");  // refused for chips, still cancels
  world.Advance(5);
  EXPECT_EQ(rewardPopups, 0);
}

TEST_F(LobbyTest, TheReturnOpensTheVideoRewardsPanel) {
  LobbyRewards::OpenRewardPopup = nullptr;  // the panel plugs in its own
  Arrive();
  world.Advance(3);
  // With the fixture's hook removed its counter stays at 0, so the lobby's own count is read.
  EXPECT_EQ(lobby().rewardPopupsOpened, 1);
  ASSERT_NE(RewardsAds::intance, nullptr);
  EXPECT_TRUE(RewardsAds::intance->popup->isOpen);
  EXPECT_FALSE(lobby().featurePopup->isOpen);
}

TEST_F(LobbyTest, TheInterstitialOnTheFirstReturnThenEveryTwoToFour) {
  Arrive();
  // Holds the numbers of the visits that showed an interstitial; Arrive is visit 0. A visit is
  // noted when the counter differs from the value after the visit before.
  std::vector<int> shownAt;
  int seen = interstitials;
  if (seen) shownAt.push_back(0);
  for (int visit = 1; visit <= 30; ++visit) {
    gf->LoadSceneWithLoadingScreen("HomeScene", 0);
    world.Advance(3.5);
    ASSERT_EQ(Scene(), "HomeScene");
    if (interstitials != seen) shownAt.push_back(visit);
    seen = interstitials;
  }
  ASSERT_FALSE(shownAt.empty());
  EXPECT_EQ(shownAt.front(), 0);
  for (size_t i = 1; i < shownAt.size(); ++i) {
    const int gap = shownAt[i] - shownAt[i - 1];
    EXPECT_GE(gap, 2);
    EXPECT_LE(gap, 4);
  }
  // Gaps of at most 4 over 30 visits give at least 0, 4, 8 and so on to 28, which is 8 visits.
  EXPECT_GE(shownAt.size(), 8u);
}

TEST_F(LobbyTest, NoInterstitialRightAfterAFreshSocketStart) {
  // Begin alone, because Arrive would set the socket up and wait for a flag that must stay false
  // here.
  ASSERT_TRUE(Begin());  // the socket is down: the lobby starts it
  world.Advance(5);
  EXPECT_GE(socket.connects, 1);
  EXPECT_EQ(interstitials, 0);
  EXPECT_FALSE(lobby().showInterstitialAd);
}

TEST_F(LobbyTest, TheTooFewChipsToastShowsFourSecondsAfterASwitchLandsHere) {
  HomeScene::pendingToast = "You don't have sufficient chips. Please buy chips.";
  Arrive();
  // The toast is due 4 s after the scene starts and Arrive has used about 1.6 s of that. This
  // stops at 3.9 s, and the next 0.2 s pass the mark.
  world.Advance(4 - 1.6 - 0.1);
  EXPECT_EQ(gf->lastToast, "");
  world.Advance(0.2);
  EXPECT_EQ(gf->lastToast, Toasted("You don't have sufficient chips. Please buy chips."));
  EXPECT_EQ(Scene(), "HomeScene");
  // Emptied once shown, so a later return does not repeat it.
  EXPECT_TRUE(HomeScene::pendingToast.empty());
}

TEST_F(LobbyTest, AnInvitationFollowedFromTheLobbyGoesToItsTable) {
  socket.connected = true;
  ASSERT_TRUE(Begin());
  // Set between the start and the first step of time, so the start sequence finds it. Arrive would
  // wait for the lobby to settle, which this path leaves for the table.
  GameManager::goToInvitation = true;
  GameManager::goToInvitationRoomId = "777111";
  world.Advance(3);
  EXPECT_EQ(Scene(), "GameScene");
  EXPECT_EQ(GameManager::RoomId, "777111");
}

// --------------------------------------------------- settings, languages ---

TEST_F(LobbyTest, ALanguageToggleRedrawsTheLobbyInThatLanguage) {
  Arrive();
  ClickOn("Canvas/Top/Settings");
  world.Advance(0.5);
  ASSERT_TRUE(lobby().settingsPopup->isOpen);
  EXPECT_TRUE(lobby().settingLanguageToggles[0]->isOn());
  // Kept to compare with at the end, so the way back from two other languages must restore the
  // very same text.
  const std::string english = Text("Canvas/Menu/Content/Simple/Title");
  ClickOn("Canvas/SettingsPopup/Box/Languages/Hindi");
  world.Advance(0.5);
  EXPECT_EQ(LocalizationManager::currentLanguageIndex(), 1);
  EXPECT_TRUE(lobby().settingLanguageToggles[1]->isOn());
  EXPECT_FALSE(lobby().settingLanguageToggles[0]->isOn());
  const std::string hindi = Text("Canvas/Menu/Content/Simple/Title");
  EXPECT_NE(hindi, english);
  // The label's text carries the name of its font, so finding that name shows that the font
  // changed together with the words.
  EXPECT_NE(hindi.find("Noto Sans Devanagari"), std::string::npos) << hindi;
  ClickOn("Canvas/SettingsPopup/Box/Languages/Bengali");
  world.Advance(0.5);
  EXPECT_NE(Text("Canvas/Menu/Content/Simple/Title").find("Noto Sans Bengali"), std::string::npos);
  ClickOn("Canvas/SettingsPopup/Box/Languages/English");
  world.Advance(0.5);
  EXPECT_EQ(Text("Canvas/Menu/Content/Simple/Title"), english);
}

TEST_F(LobbyTest, SoundSettingsOpenFromTheSettings) {
  Arrive();
  ClickOn("Canvas/Top/Settings");
  world.Advance(0.5);
  ClickOn("Canvas/SettingsPopup/Box/Sound");
  world.Advance(0.5);
  ASSERT_NE(SoundSetting::intance, nullptr);
  EXPECT_TRUE(SoundSetting::intance->soundPopup->isOpen);
}

// ------------------------------------------------------ help, counters ---

struct ReportCase {
  const char* email;
  const char* description;
  const char* toast;  // nullptr: the report goes
};

class ReportTest : public LobbyTest, public ::testing::WithParamInterface<ReportCase> {};

// An address without an @ goes through, while spaces alone or a space and a tab count as blank.
TEST_P(ReportTest, TheFormIsCheckedForBlanksOnly) {
  const ReportCase& c = GetParam();
  Arrive();
  ClickOn("Canvas/Top/Help");
  world.Advance(0.5);
  lobby().HP_Email->SetText(c.email);
  lobby().HP_Description->SetText(c.description);
  ClickOn("Canvas/HelpPopup/Box/Send");
  if (c.toast) {
    EXPECT_EQ(gf->lastToast, Toasted(c.toast));
    EXPECT_TRUE(lobby().helpPopup->isOpen);
  } else {
    EXPECT_FALSE(lobby().helpPopup->isOpen);
    // No web service in this test: the upload ends at once and the report
    // ends with its toast whatever the outcome.
    world.Advance(1);
    EXPECT_EQ(gf->lastToast, Toasted("Your issues reported successfully."));
    EXPECT_FALSE(gf->loadingView2->activeSelf());
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, ReportTest,
                         ::testing::Values(ReportCase{"  ", "It froze", "Enter Valid Email"},
                                           ReportCase{"not an address", " \t",
                                                      "Enter Valid Description"},
                                           ReportCase{"not an address", "It froze", nullptr}));

TEST_F(LobbyTest, TheHiddenTapCounter) {
  Arrive();
  ClickOn("Canvas/Top/Help");
  world.Advance(0.5);
  std::vector<std::string> toasts;
  for (int tap = 0; tap < 15; ++tap) {
    // Cleared before each tap, so an empty entry means that this tap showed nothing and not that
    // an old toast remained.
    gf->lastToast.clear();
    ClickOn("Canvas/HelpPopup/Box/Version");
    // The first character is enough, since the toast begins with the number of taps left.
    toasts.push_back(gf->lastToast.empty() ? "" : gf->lastToast.substr(0, 1));
  }
  // Taps 1 to 5 are silent, 6 to 9 count from 4 down to 1, and tap 10 is silent again. Taps 11 to
  // 15 repeat the last five.
  const std::vector<std::string> expected = {"",  "", "",  "",  "",  "4", "3", "2",
                                             "1", "", "4", "3", "2", "1", ""};
  EXPECT_EQ(toasts, expected);
}

TEST_F(LobbyTest, RateLaterRearmsTheCounter) {
  Arrive();
  GameManager::isAdsShowFirstTime = true;
  // At 0 the prompt is due; the waits of 3.9 s and 0.2 s enclose its delay of 4 s.
  GameManager::rateUsCounter = 0;
  GameManager::rateUsTargetCounter = 3;
  lobby().showRateUsPopup();
  world.Advance(3.9);
  EXPECT_FALSE(lobby().rateUsPopup->isOpen);
  world.Advance(0.2);
  ASSERT_TRUE(lobby().rateUsPopup->isOpen);
  // Opening moves the counter below zero before any button is pressed.
  EXPECT_EQ(GameManager::rateUsCounter.get(), -1);
  world.Advance(0.5);
  ClickOn("Canvas/RateUsPopup/Box/Later");
  // Later hands the target, 3, to the counter and leaves -3 as the target, so the counter is no
  // longer at 0 when the prompt is asked for next.
  EXPECT_EQ(GameManager::rateUsCounter.get(), 3);
  EXPECT_EQ(GameManager::rateUsTargetCounter.get(), -3);
  // The next prompt waits out the counter.
  lobby().showRateUsPopup();
  world.Advance(4.5);
  EXPECT_FALSE(lobby().rateUsPopup->isOpen);
}

TEST_F(LobbyTest, RateNowOpensTheStoreAndNeverAsksAgain) {
  Arrive();
  GameManager::isAdsShowFirstTime = true;
  GameManager::rateUsCounter = 0;
  lobby().showRateUsPopup();
  world.Advance(4.5);
  ClickOn("Canvas/RateUsPopup/Box/RateNow");
  // Checked before opened[0] is read; it also shows that the store was opened once.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], GameManager::storeURL());
  EXPECT_TRUE(GameManager::IsRated);
  // Back to 0, where the prompt would be due, so only the rating can be holding it back.
  GameManager::rateUsCounter = 0;
  lobby().showRateUsPopup();
  world.Advance(4.5);
  EXPECT_FALSE(lobby().rateUsPopup->isOpen);
}

TEST_F(LobbyTest, TheProfileAndBalancesFollowTheCoreSignals) {
  Arrive(2'500'000);
  GameManager::PlayerName = "Mira";
  GameManager::Diamonds = 37;
  // The values are written straight into the game state; the labels are read after this signal,
  // which tells the lobby to draw them again.
  CoreSignals::balancesChanged.Emit();
  EXPECT_EQ(Text("Canvas/Top/Profile/Name"), "Mira");
  EXPECT_EQ(Text("Canvas/Top/Profile/Silver"), "2,500,000");
  EXPECT_EQ(Text("Canvas/Wallet/Silver"), " \U0001F535 2,500,000");
  EXPECT_EQ(Text("Canvas/Wallet/Diamonds"), " \U0001F536 37");
}

// ------------------------------------------------------ menu, parallax ---

TEST_F(LobbyTest, TheMenuCentresOnTheRememberedItemAndOpensOnlyIt) {
  socket.connected = true;
  ASSERT_TRUE(Begin());
  // Set after the start but before time passes, so the start sequence centres on it; after Arrive
  // that moment would be over.
  GameManager::HomeMenuFocusItem = 3;
  world.Advance(2);
  for (int i = 0; i < HomeScene::kModes; ++i)
    EXPECT_EQ(lobby().menuItem[i]->GetBool("Open"), i == 3) << i;
  // Another focus closes the last one; an index outside the list is ignored.
  lobby().menuItemLostFocus(3);
  lobby().menuItemGetFocus(1);
  // 17 lies past the end of the list and -1 before its start, so neither may disturb item 1, which
  // is open.
  lobby().menuItemGetFocus(17);
  lobby().menuItemLostFocus(-1);
  EXPECT_TRUE(lobby().menuItem[1]->GetBool("Open"));
  EXPECT_FALSE(lobby().menuItem[3]->GetBool("Open"));
}

TEST_F(LobbyTest, TheBackgroundLeansTowardsThePointerATenthOfTheWayEachFrame) {
  Arrive();
  GameObject* layer = lobby().bgList[0];
  const float home = layer->rect.anchoredPosition.x;
  lobby().tiltX = 1;
  // The right edge at half height of a 1920 by 1080 screen, which asks for the full lean sideways.
  InputSystem::Of(world.engine()).PointerMove({1920, 540});
  world.Frames(1);
  const float first = layer->rect.anchoredPosition.x - home;
  EXPECT_NEAR(first, lobby().moveMentValue * 0.104f, 0.05f);
  // Each frame leaves nine tenths of the way, so after 61 frames about 0.9^61, or 0.0016 of it,
  // remains and the layer is as good as there.
  world.Frames(60);
  EXPECT_NEAR(layer->rect.anchoredPosition.x - home, lobby().moveMentValue, 0.1f);
  EXPECT_LT(lobby().girlAnimation->value, 0.01f);
}

// A hint points at its entry and leaves it to be pressed while it shows.
TEST_F(LobbyTest, AShownHintLeavesTheEntryItPointsAtPressable) {
  Arrive();
  const std::pair<HintNames, const char*> hints[] = {
      {HintNames::LeaderboardHint, "Canvas/Features/Leaderboard"},
      {HintNames::InviteHint, "Canvas/Features/Invite"}};
  for (const auto& [hint, entry] : hints) {
    SCOPED_TRACE(entry);
    lobby().hintManager->showHint(hint, true, 0, 4);
    world.Advance(0.5);
    // The hint's enum value is the index of its bubble, so the two orders must agree.
    CanvasGroup* bubble = lobby().hintManager->chatMessageUI[static_cast<size_t>(hint)];
    ASSERT_TRUE(bubble->gameObject()->activeInHierarchy());
    EXPECT_FLOAT_EQ(bubble->alpha, 1);
    // Just above its entry, over it from side to side.
    const Rect b = bubble->gameObject()->WorldRect();
    const Rect e = world.Find(entry)->WorldRect();
    // Here y grows upwards: the bubble's lower edge is at or above the entry's top, with a gap
    // below 40.
    EXPECT_GE(b.y, e.y + e.height);
    EXPECT_LT(b.y - (e.y + e.height), 40);
    EXPECT_LT(b.x, e.x + e.width / 2);
    EXPECT_GT(b.x + b.width, e.x + e.width / 2);
    // Pressed on its every part, the entry takes the press; never the bubble.
    auto within = [&](GameObject* hit) {
      // The hit may be a child of the entry, such as its label, so the search climbs the parents
      // until it meets the entry or runs out.
      for (GameObject* g = hit; g; g = g->parent())
        if (g == world.Find(entry)) return true;
      return false;
    };
    auto& input = InputSystem::Of(world.engine());
    // Nine points, at 5, 50 and 95 percent of the width and the height, so a bubble overlapping
    // just one edge is noticed too.
    for (float fx : {0.05f, 0.5f, 0.95f})
      for (float fy : {0.05f, 0.5f, 0.95f})
        EXPECT_TRUE(within(input.HitTest({e.x + e.width * fx, e.y + e.height * fy})))
            << fx << "," << fy;
    EXPECT_NE(input.HitTest({b.x + b.width / 2, b.y + b.height / 2}), bubble->gameObject());
    ClickOn(entry);
    world.Advance(0.5);
    ASSERT_NE(Popup::current, nullptr);
    EXPECT_TRUE(Popup::current->isOpen);
    // Closed so that this popup does not lie over the entry of the next hint.
    Popup::current->CloseForcefully();
    world.Advance(5);
  }
}

}  // namespace
