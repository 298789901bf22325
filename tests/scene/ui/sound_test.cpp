/*
 * Checks the sound settings service and its popup: which stored switch lets an effect, a turn
 * sound, a spoken line, speech or a vibration through, and what the toggles show. The fixture
 * registers recording services, and each test calls Create(), then flips toggles or calls the
 * service and reads what was recorded. Switches that the popup must show from the start are stored
 * before Create(); later changes to them take effect on the next request. Time is simulated, so
 * delays and clip lengths pass through world.Advance().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Analytics.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "lobby/HomeScene.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "support/FakeSocket.h"
#include "support/UiWorld.h"
#include "ui/Narration.h"
#include "ui/Popup.h"
#include "ui/Presentation.h"
#include "ui/SoundSetting.h"
#include "ui/Speech.h"
#include "ui/Vibration.h"

using namespace kalvora;
using namespace kalvora::engine;
using nlohmann::json;

namespace {

// Keeps the event names in order and drops their parameters, so tests can count events but not
// look inside them.
class RecordingAnalytics final : public AnalyticsService {
 public:
  std::vector<std::string> events;
  void CustomEvent(std::string_view name, const AnalyticsParams&) override {
    // Copies the name, because a string_view need not outlive the call.
    events.emplace_back(name);
  }
  void SetUserId(std::string_view) override {}
  void SetUserGender(AnalyticsGender) override {}
  void SetUserProperty(std::string_view, std::string_view) override {}
  int Count(const std::string& name) const {
    return static_cast<int>(std::count(events.begin(), events.end(), name));
  }
};

class RecordingVibration final : public VibrationService {
 public:
  int count = 0;
  void Vibrate() override { ++count; }
};

// The length is seconds times 1000, so 0.3 gives 300 and 2.0 gives 2000. Tests on overlapping
// lines depend on this length.
AudioClipRef Clip(const std::string& name, double seconds) {
  return std::make_shared<AudioClip>(name, 1, 1000, static_cast<size_t>(seconds * 1000));
}

class SoundTest : public kalvora::testing::UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    // Registered before any test calls Create(), because creating the service already logs an
    // event. Two analytics services are set to show that both receive it.
    Analytics::SetServices(&analytics, &analytics2);
    SetVibration(&vibration);
    SetSpeech(&speech);
  }
  // The globals point at members of this fixture, so they are cleared before the world is torn
  // down and before those members are destroyed.
  void TearDown() override {
    SetSpeech(nullptr);
    SetVibration(nullptr);
    Analytics::SetServices(nullptr, nullptr);
    UiWorld::TearDown();
  }
  // The service as start-up makes it, from its template.
  void Create() {
    sound = Presentation::CreateSoundSetting(world.engine());
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(SoundSetting::intance, sound);
  }
  // The path starts below the box: switches inside the greyed group need the "Options/" prefix,
  // while "DisableAll" stands outside it.
  Toggle* T(const char* name) {
    return Get<Toggle>(std::string("SoundSettingPopup/Popup/Box/") + name);
  }
  // Reads the Image on the toggle's first child, so the template must keep the switch picture in
  // that place.
  std::string Picture(Toggle* t) {
    return t->gameObject()->child(0)->GetComponent<Image>()->spriteName();
  }
  // Adds 1 for each match. The sink is not cleared during a test, so the count covers everything
  // played since it began.
  int Played(const std::string& clip) const {
    int n = 0;
    for (const auto& p : sink.played) n += p.clip == clip;
    return n;
  }

  RecordingAnalytics analytics, analytics2;
  RecordingVibration vibration;
  RecordingTextToSpeech speech;
  // Null until Create() has run.
  SoundSetting* sound = nullptr;
};

const char* kOn = "UI/Button_Green";
const char* kOff = "UI/Button_Grey";

// Two switches are stored off before creation, so grey pictures prove that the popup read the
// stored values and not fixed defaults.
TEST_F(SoundTest, ThePopupShowsTheStoredSwitchesAndLogsTheMasterSwitch) {
  GameManager::isVibrationOn = false;
  GameManager::isEffectSound = false;
  Create();
  struct Row {
    const char* toggle;
    bool on;
  };
  for (Row r : {Row{"Options/Vibration", false}, Row{"Options/TextToSpeech", true},
                Row{"Options/BackgroundMusic", true}, Row{"Options/EffectSound", false},
                Row{"Options/PlayerTurnSound", true}, Row{"DisableAll", false}}) {
    EXPECT_EQ(T(r.toggle)->isOn(), r.on) << r.toggle;
    EXPECT_EQ(Picture(T(r.toggle)), r.on ? kOn : kOff) << r.toggle;
    EXPECT_TRUE(T(r.toggle)->interactable) << r.toggle;
  }
  // Creating the popup logs the master switch once even though it is off. Later counts start from
  // this 1.
  EXPECT_EQ(analytics.Count("DISABLE_ALL_SOUND"), 1);
  EXPECT_EQ(analytics2.Count("DISABLE_ALL_SOUND"), 1);
  ASSERT_NE(sound->btnClickClip, nullptr);
  EXPECT_EQ(sound->btnClickClip->name(), "Sounds/Click");
}

TEST_F(SoundTest, ChangingASwitchStoresItAndShowsItsPicture) {
  // The lobby exists so that its refresh counter can show which switches redraw it.
  auto* lobby = world.engine().CreateObject("Lobby")->AddComponent<HomeScene>();
  Create();
  struct Row {
    const char* toggle;
    // A reference, so each check reads the stored value as it is after the toggle moved, not as it
    // was when the table was built.
    const StoredBool& setting;
    bool refreshesLobby;
  };
  const Row rows[] = {
      {"Options/Vibration", GameManager::isVibrationOn, false},
      {"Options/TextToSpeech", GameManager::isTTCEnable, false},
      {"Options/BackgroundMusic", GameManager::isBGSound, true},
      {"Options/EffectSound", GameManager::isEffectSound, false},
      {"Options/PlayerTurnSound", GameManager::isPlayerTurnSound, false},
      {"Narration", Narrator::isNarration, false},
      {"HighContrast", GameManager::isHighContrastCards, false},
  };
  for (const auto& r : rows) {
    // Read again for each row, because the music row raises the counter: it expects one more
    // refresh on switching off, the other rows none.
    const int refreshes = lobby->updateGuiCount;
    T(r.toggle)->SetIsOn(false);
    EXPECT_FALSE(r.setting.get()) << r.toggle;
    EXPECT_EQ(Picture(T(r.toggle)), kOff) << r.toggle;
    EXPECT_EQ(lobby->updateGuiCount, refreshes + (r.refreshesLobby ? 1 : 0)) << r.toggle;
    T(r.toggle)->SetIsOn(true);
    EXPECT_TRUE(r.setting.get()) << r.toggle;
    EXPECT_EQ(Picture(T(r.toggle)), kOn) << r.toggle;
  }
}

TEST_F(SoundTest, TheMasterSwitchGreysTheOthersOutAndKeepsTheirValues) {
  auto* lobby = world.engine().CreateObject("Lobby")->AddComponent<HomeScene>();
  Create();
  // Written past the toggle to get a mixed set of values. If the master switch overwrote the
  // others, this false or the trues checked below would change.
  GameManager::isVibrationOn = false;  // one switch off, the rest on
  const int refreshes = lobby->updateGuiCount;
  T("DisableAll")->SetIsOn(true);
  EXPECT_TRUE(GameManager::isDisableAllSound);
  EXPECT_EQ(Picture(T("DisableAll")), kOn);
  EXPECT_EQ(lobby->updateGuiCount, refreshes + 1);
  // One event from creation and one from this flip make 2.
  EXPECT_EQ(analytics.Count("DISABLE_ALL_SOUND"), 2);
  auto* group = Get<CanvasGroup>("SoundSettingPopup/Popup/Box/Options");
  EXPECT_FALSE(group->interactable);
  EXPECT_FLOAT_EQ(group->alpha, SoundSetting::kGreyedAlpha);
  // Greying the group is not enough for this check: each toggle inside it must refuse input itself
  // too.
  for (const char* t : {"Options/Vibration", "Options/TextToSpeech", "Options/BackgroundMusic",
                        "Options/EffectSound", "Options/PlayerTurnSound"})
    EXPECT_FALSE(T(t)->interactable) << t;
  EXPECT_FALSE(GameManager::isVibrationOn);
  EXPECT_TRUE(GameManager::isEffectSound);
  EXPECT_TRUE(GameManager::isTTCEnable);

  // Nothing sounds, speaks or vibrates.
  auto clip = Clip("Chip", 0.3);
  // Vibration is switched on again so that the silence below can come from the master switch
  // alone.
  GameManager::isVibrationOn = true;
  sound->playEffectSound(clip, 100);
  sound->PlayBtnClick();
  sound->playPlayerTurnSound(clip);
  sound->playTextSound(clip);
  // Moves beyond the five seconds in which speech is dropped anyway, and gives anything wrongly
  // put off time to sound.
  world.Advance(6);
  sound->TTS("Welcome Asha");
  sound->Vibrate();
  EXPECT_TRUE(sink.played.empty());
  EXPECT_TRUE(speech.spoken.empty());
  EXPECT_EQ(vibration.count, 0);

  // Off again, the stored switches apply once more.
  T("DisableAll")->SetIsOn(false);
  EXPECT_TRUE(group->interactable);
  EXPECT_FLOAT_EQ(group->alpha, 1);
  EXPECT_TRUE(T("Options/EffectSound")->interactable);
  sound->playEffectSound(clip, 100);
  sound->TTS("Welcome Asha");
  sound->Vibrate();
  // One of each: the calls made while the master switch was on were dropped, not saved up for
  // later.
  EXPECT_EQ(Played("Chip"), 1);
  EXPECT_EQ(speech.spoken, (std::vector<std::string>{"Welcome Asha"}));
  EXPECT_EQ(vibration.count, 1);
}

TEST_F(SoundTest, EffectsTurnSoundsAndVolumes) {
  Create();
  auto chip = Clip("Chip", 0.3), turn = Clip("Turn", 0.5);
  // An int second argument is a volume in percent, so 80 plays at 0.8. A float, as in the delayed
  // effect below, is a wait in seconds, so the type of the literal matters.
  sound->playEffectSound(chip, 80);
  sound->PlayBtnClick();
  sound->playPlayerTurnSound(turn);
  // Null clips are ignored, which leaves three entries from five calls.
  sound->playEffectSound(nullptr, 100);
  sound->playPlayerTurnSound(nullptr);
  ASSERT_EQ(sink.played.size(), 3u);
  EXPECT_EQ(sink.played[0].clip, "Chip");
  EXPECT_FLOAT_EQ(sink.played[0].volume, 0.8f);
  EXPECT_TRUE(sink.played[0].oneShot);
  EXPECT_EQ(sink.played[1].clip, "Sounds/Click");
  EXPECT_FLOAT_EQ(sink.played[1].volume, 0.5f);
  EXPECT_EQ(sink.played[2].clip, "Turn");
  EXPECT_FLOAT_EQ(sink.played[2].volume, 1.f);

  GameManager::isEffectSound = false;  // effects off: turn sounds still play
  // Of these three calls just the turn sound gets through, taking the total from 3 to 4. The
  // reversed switches below then let the effect alone through, making 5.
  sound->playEffectSound(chip, 100);
  sound->PlayBtnClick();
  sound->playPlayerTurnSound(turn);
  EXPECT_EQ(sink.played.size(), 4u);
  GameManager::isEffectSound = true;
  GameManager::isPlayerTurnSound = false;  // and the other way round
  sound->playPlayerTurnSound(turn);
  sound->playEffectSound(chip, 100);
  EXPECT_EQ(sink.played.size(), 5u);
  EXPECT_EQ(sink.played.back().clip, "Chip");
}

// The switch is read at the request, not when the delay ends: switching effects on during the wait
// does not bring back a refused sound.
TEST_F(SoundTest, ADelayedEffectIsDecidedWhenItIsRequested) {
  Create();
  auto deal = Clip("Deal", 0.2);
  GameManager::isEffectSound = false;
  sound->playEffectSound(deal, 1.0f);
  GameManager::isEffectSound = true;
  world.Advance(1.5);
  EXPECT_EQ(Played("Deal"), 0);

  sound->playEffectSound(deal, 1.0f);
  // 0.9 s is short of the one-second delay and 1.1 s is past it, which leaves room for the size of
  // a frame step. The delayed form plays at half volume.
  world.Advance(0.9);
  EXPECT_EQ(Played("Deal"), 0);
  world.Advance(0.2);
  ASSERT_EQ(Played("Deal"), 1);
  EXPECT_FLOAT_EQ(sink.played.back().volume, 0.5f);
}

// A line asked for while another plays is dropped, not queued. The first lasts 2 s, the second is
// asked for at 1 s, and at 2.1 s the first has ended and the second has still not played.
TEST_F(SoundTest, SpokenLinesNeverOverlap) {
  Create();
  auto first = Clip("Remark1", 2.0), second = Clip("Remark2", 1.0);
  sound->playTextSound(first);
  EXPECT_TRUE(sound->isTextPlaying);
  world.Advance(1);
  sound->playTextSound(second);  // 1 s later, while the first still plays
  world.Advance(1.1);
  EXPECT_FALSE(sound->isTextPlaying);
  EXPECT_EQ(Played("Remark1"), 1);
  EXPECT_EQ(Played("Remark2"), 0);
  sound->playTextSound(second);  // after the first ended
  EXPECT_EQ(Played("Remark2"), 1);

  // Lets the one-second second line end, so the refusal below comes from the switch and not from
  // an overlap.
  world.Advance(1.1);
  GameManager::isTTCEnable = false;  // spoken lines follow text-to-speech
  sound->playTextSound(first);
  sound->playTextSound(nullptr);
  EXPECT_EQ(Played("Remark1"), 1);
  EXPECT_FALSE(sound->isTextPlaying);
}

TEST_F(SoundTest, SpeechIsDroppedInTheFirstFiveSecondsAfterAReturn) {
  GameObject* gfRoot = Instantiate(world.engine(), LoadPrefab("GeneralFunction"), nullptr);
  ASSERT_NE(gfRoot, nullptr);
  auto* gf = gfRoot->GetComponent<GeneralFunction>();
  kalvora::testing::FakeSocket socket;
  // The socket is a local that gf points at, which is why gfRoot is destroyed by hand at the end,
  // before the socket goes out of scope.
  socket.connected = true;
  gf->socketIo = &socket;
  Presentation::ConnectSpeechStop(*gf);
  Create();
  world.Advance(10);
  sound->TTS("Welcome Asha");
  EXPECT_EQ(speech.spoken.size(), 1u);

  world.engine().SetApplicationPause(true);
  world.Sleep(12);
  world.engine().SetApplicationPause(false);
  EXPECT_EQ(speech.stops, 1);  // the return stops all speech
  // Three seconds after the return is inside the window, so the line is lost. At six seconds the
  // same line must be asked for again to be heard.
  world.Advance(3);
  sound->TTS("Welcome Ravi");
  EXPECT_EQ(speech.spoken.size(), 1u);
  world.Advance(3);
  sound->TTS("Welcome Ravi");
  EXPECT_EQ(speech.spoken, (std::vector<std::string>{"Welcome Asha", "Welcome Ravi"}));
  world.engine().DestroyImmediate(gfRoot);
}

TEST_F(SoundTest, SpeechNeedsItsSwitchAndAText) {
  Create();
  // Past the five-second window, so the lines below fail for their own reason: blank text, empty
  // text or the switch.
  world.Advance(6);
  sound->TTS("   \t ");
  sound->TTS("");
  GameManager::isTTCEnable = false;
  sound->TTS("Welcome Asha");
  EXPECT_TRUE(speech.spoken.empty());
  GameManager::isTTCEnable = true;
  // The second argument is a delay in seconds: nothing at 1.9 s, spoken by 2.1 s.
  sound->TTS("Welcome Asha", 2.0f);
  world.Advance(1.9);
  EXPECT_TRUE(speech.spoken.empty());
  world.Advance(0.2);
  EXPECT_EQ(speech.spoken, (std::vector<std::string>{"Welcome Asha"}));
}

TEST_F(SoundTest, VibrationFollowsItsSwitch) {
  Create();
  sound->Vibrate();
  GameManager::isVibrationOn = false;
  sound->Vibrate();
  EXPECT_EQ(vibration.count, 1);
}

TEST_F(SoundTest, TheLocalVibrationProviderLogsAndCounts) {
  // With no service set, Vibration() hands out the local provider. The reference cast throws if it
  // is any other type.
  SetVibration(nullptr);
  auto& local = dynamic_cast<LocalVibration&>(Vibration());
  // The check is relative, so vibrations counted before this point do not matter.
  const int before = local.count();
  Create();
  sound->Vibrate();
  EXPECT_EQ(local.count(), before + 1);
}

TEST_F(SoundTest, ThePopupOpensFromTheMenusAndItsButtonsClick) {
  Create();
  auto* popup = Get<Popup>("SoundSettingPopup/Popup");
  EXPECT_FALSE(Find("SoundSettingPopup/Popup")->activeSelf());
  sound->ShowSettingPopup();
  EXPECT_TRUE(popup->isOpen);
  EXPECT_TRUE(Find("SoundSettingPopup/Popup")->activeSelf());
  // A popup drops a plain Close() while its opening clip runs, so the opening gets half a second
  // to finish.
  world.Advance(0.5);
  Get<Button>("SoundSettingPopup/Popup/Box/Close")->Click();
  // The popup counts as closed at once, but its object stays active until the closing is over.
  EXPECT_FALSE(popup->isOpen);
  EXPECT_EQ(Played("Sounds/Click"), 1);  // PlayButtonClickSound on the button
  world.Advance(0.5);
  EXPECT_FALSE(Find("SoundSettingPopup/Popup")->activeSelf());
}

TEST_F(SoundTest, ALaterServiceDoesNothing) {
  Create();
  GameObject* second =
      Instantiate(world.engine(), LoadPrefab(Presentation::kSoundSettingPrefab), nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SoundSetting::intance, sound);
  EXPECT_EQ(Presentation::CreateSoundSetting(world.engine()), sound);
  auto* vib = second->Find("Popup/Box/Options/Vibration")->GetComponent<Toggle>();
  // If this copy were wired, flipping its toggle would store false. The event count of 1 likewise
  // shows that it logged nothing on creation.
  vib->SetIsOn(!vib->isOn());
  EXPECT_TRUE(GameManager::isVibrationOn);  // its switches are not wired
  EXPECT_EQ(analytics.Count("DISABLE_ALL_SOUND"), 1);
}

TEST_F(SoundTest, TheServiceOutlivesSceneChanges) {
  Create();
  // The scene change must leave the service object alive and the static pointer still on it.
  ASSERT_TRUE(world.LoadScene("HomeScene"));
  world.Frames(2);
  EXPECT_EQ(SoundSetting::intance, sound);
  EXPECT_FALSE(sound->destroyed());
}

}  // namespace
