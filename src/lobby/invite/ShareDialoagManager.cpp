/*
 * Fills the invite popup from the values in GameManager, sends ready-made texts to the share
 * targets, and submits a friend's code for chips. Open refreshes the texts before it shows the
 * popup, and each share handler marks the lobby hint as seen, logs an event and hands on a text
 * built from the player's code and the rewards. A submitted code runs through a coroutine that
 * waits for the web service, writes the new balances into GameManager and refreshes this popup and
 * the home scene. The DesktopShare functions keep no state of their own.
 */
#include "lobby/invite/ShareDialoagManager.h"

#include <utility>

#include "account/SocialLogin.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/WebSeviceData.h"
#include "lobby/HomeScene.h"
#include "lobby/invite/InviteLinks.h"
#include "lobby/invite/Rows.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Desktop.h"
#include "platform/services/Share.h"
#include "protocol/Response.h"
#include "ui/HintManager.h"
#include "ui/Popup.h"
#include "ui/SoundSetting.h"
#include "ui/Widgets.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(ShareDialoagManager)

namespace {

constexpr float kToastSeconds = 2.5f;

void Toast(const std::string& text) {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, kToastSeconds);
}

// Cuts spaces, tabs and line ends off both ends; text made of nothing else gives an empty string.
// For " ab \n" the first kept index is 1 and the last is 2, so substr takes 2 - 1 + 1 = 2
// characters, "ab".
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// ------------------------------------------------------------ desktop ---

bool DesktopShare::ToClipboard(const std::string& text) {
  const bool ok = platform::Clipboard::SetText(text);
  Toast(ok ? kCopiedToast : "Could not copy to the clipboard.");
  return ok;
}

// True means that the mail program opened or, failing that, that the text reached the clipboard;
// the result does not tell which. The fallback copies the text alone, so the subject is dropped.
bool DesktopShare::ByMail(const std::string& subject, const std::string& text) {
  std::string error;
  if (platform::Mail::Compose(subject, text, &error)) return true;
  ExtentionMethods::Log("Mail : " + error);
  return DesktopShare::ToClipboard(text);
}

// The text becomes a query value, so it has to be encoded: a raw & or # in it would end the value
// early, and WhatsAppText also holds spaces and a line break.
bool DesktopShare::OnWhatsApp(const std::string& text) {
  return platform::Browser::Open("https://api.whatsapp.com/send?text=" +
                                 invite::PercentEncode(text));
}

// ------------------------------------------------------------- popup ---

void ShareDialoagManager::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("SD_Popup", SD_Popup);
  b.Bind("SD_InviteCode", SD_InviteCode);
  b.Bind("SD_BodyWriteUp", SD_BodyWriteUp);
  b.Bind("SD_FotterWriteUp", SD_FotterWriteUp);
  b.Bind("SD_EnterCodeBtn", SD_EnterCodeBtn);
  b.Bind("ECD_Dialog", ECD_Dialog);
  b.Bind("ECD_InviteCode", ECD_InviteCode);
  b.Bind("ECD_FotterText", ECD_FotterText);
  b.Bind("facebookBtn", buttons.facebook);
  b.Bind("whatsAppBtn", buttons.whatsApp);
  b.Bind("shareBtn", buttons.share);
  b.Bind("mailBtn", buttons.mail);
  b.Bind("enterCodeBtn", buttons.enterCode);
  b.Bind("submitBtn", buttons.submit);
  b.Bind("closeBtns", buttons.closes);
}

void ShareDialoagManager::Awake() {
  intance = this;
  OnClick(buttons.facebook, [this] { OnFacebookShare(); });
  OnClick(buttons.whatsApp, [this] { OnWhatsAppShare(); });
  OnClick(buttons.share, [this] { OnShare(); });
  OnClick(buttons.mail, [this] { OnMailShare(); });
  OnClick(buttons.enterCode, [this] { OpenEnterCode(); });
  OnClick(buttons.submit, [this] { OnInviteCodeSubmit(); });
  for (engine::Button* close : buttons.closes)
    OnClick(close, [close] {
      if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
      // Climbs from the button to the nearest Popup above it and closes that one, so one handler
      // serves buttons on different popups.
      for (auto* go = close->gameObject(); go; go = go->parent())
        if (auto* p = go->GetComponent<Popup>()) return invite::CloseNow(p);
    });
}

void ShareDialoagManager::Start() {
  UpdateUI();
}

void ShareDialoagManager::OnDestroy() {
  // A newer instance may have taken the pointer over in its own Awake, so only the current owner
  // clears it.
  if (intance == this) intance = nullptr;
}

void ShareDialoagManager::Open() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  // The code, the rewards and isInvited may have changed since Start, so the texts are refreshed
  // before the popup shows.
  UpdateUI();
  if (SD_Popup && !SD_Popup->isOpen) SD_Popup->Open(true);
}

void ShareDialoagManager::OpenEnterCode() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
  if (ECD_InviteCode) ECD_InviteCode->SetText("");
  if (ECD_Dialog) ECD_Dialog->Open(true);
}

void ShareDialoagManager::UpdateUI() {
  if (SD_InviteCode) SD_InviteCode->SetText(GameManager::InviteCode);
  // InviteReward is the player's own gain; InvitedReward, used below, is what the friend gets.
  if (SD_BodyWriteUp)
    SD_BodyWriteUp->SetText("AND GET  \U0001F535 " +
                            ExtentionMethods::FormatAmount(GameManager::InviteReward) + " CHIPS");
  if (SD_FotterWriteUp)
    SD_FotterWriteUp->SetText("Your friend will get :<color=white>  \U0001F535 " +
                              ExtentionMethods::FormatAmount(GameManager::InvitedReward) +
                              " chips</color> \nInvite Limit : " +
                              std::to_string(GameManager::InviteMembarLimit) + " Friends");
  // A code can be entered once; after that the way to enter one goes.
  if (SD_EnterCodeBtn) SD_EnterCodeBtn->SetActive(!GameManager::isInvited);
  if (ECD_FotterText)
    ECD_FotterText->SetText("You and your friend will get <font=Roboto-Regular SDF>" +
                            ExtentionMethods::ToShortAmount(GameManager::InvitedReward) +
                            "</font> chips");
  // Asks for a short link only while the player has a code and no link is stored. An empty answer
  // leaves the condition true, so the next UpdateUI asks again. Until a link is there, the share
  // texts go out with the code alone.
  if (!Trim(GameManager::InviteCode).empty() && GameManager::InviteLink.get().empty())
    invite::RequestShortLink(*this, invite::InviteCodePayload(),
                             [](bool, std::string link) { GameManager::InviteLink = link; });
}

void ShareDialoagManager::MarkHintSeen() {
  if (HomeScene::intance && HomeScene::intance->hintManager)
    HomeScene::intance->hintManager->setHintShowed(HintNames::InviteHint);
}

// Holds no link, because OnFacebookShare passes the link to ShareLink as an argument of its own.
std::string ShareDialoagManager::FacebookDescription() {
  return "Kalvora " + std::to_string(GameManager::InviteReward) +
         " Chips Invite Code : " + GameManager::InviteCode +
         "\n Join Kalvora with my Invite code and get Chips Reward\n";
}

std::string ShareDialoagManager::WhatsAppText() {
  return "Download Kalvora, It's Awesome. Play With Me, Use My Code " + GameManager::InviteCode +
         " and You'll Get " + ExtentionMethods::FormatAmount(GameManager::InvitedReward) +
         " Chips!!\n" + GameManager::InviteLink.get();
}

std::string ShareDialoagManager::ShareText() {
  return "Download Kalvora ,  It's Awesome.\nPlay With Me, Use My Code " + GameManager::InviteCode +
         " & You'll Get " + ExtentionMethods::FormatAmount(GameManager::InvitedReward) +
         " Chips!!\n\n" + GameManager::InviteLink.get();
}

void ShareDialoagManager::OnFacebookShare() {
  MarkHintSeen();
  GameManager::LogEvent("SHARE_TABLE_CODE_FB");
  EnsureSocialLogin(engine());
  // Read only after EnsureSocialLogin; if it is still null the share ends here, with the hint and
  // the event already recorded.
  if (FBManger::intance)
    FBManger::intance->ShareLink(GameManager::InviteLink.get(), "Share Game",
                                 FacebookDescription());
}

void ShareDialoagManager::OnWhatsAppShare() {
  MarkHintSeen();
  GameManager::LogEvent("SHARE_TABLE_CODE_WHATSAPP");
  DesktopShare::OnWhatsApp(WhatsAppText());
}

void ShareDialoagManager::OnShare() {
  MarkHintSeen();
  GameManager::LogEvent("SHARE_TABLE_CODE");
  DesktopShare::ToClipboard(ShareText());
}

void ShareDialoagManager::OnMailShare() {
  MarkHintSeen();
  GameManager::LogEvent("SHARE_TABLE_CODE");
  DesktopShare::ByMail("Play Kalvora with me", ShareText());
}

// An empty field keeps the dialog open for another try. Otherwise the dialog closes before the
// request starts, and the outcome reaches the player as a toast.
void ShareDialoagManager::OnInviteCodeSubmit() {
  const std::string code = ECD_InviteCode ? ECD_InviteCode->text() : "";
  if (code.empty()) {
    Toast("Please enter code to submit");
    return;
  }
  invite::CloseNow(ECD_Dialog);
  StartCoroutine(SubmitSequence(Trim(code)));
}

// Takes the code by value, so the coroutine frame owns the string across the wait.
engine::Coroutine ShareDialoagManager::SubmitSequence(std::string code) {
  if (!WebSeviceData::intance) co_return;
  co_await WebSeviceData::intance->earnInviteWebService(code);
  // The service leaves its result in a static slot, which is why it is read after the wait and not
  // returned by it.
  const protocol::Json& answer = WebSeviceData::earnInviteData;
  if (WebSeviceData::networkError || answer.is_null()) {
    Toast("Opps! No Network.");
    if (auto* gf = GeneralFunction::intance; gf && gf->loadingView1)
      gf->loadingView1->SetActive(false);
    co_return;
  }
  if (protocol::StatusCode(answer) == protocol::kStatusSuccess) {
    // The balances are replaced by the totals in the answer, not added to. A success without a
    // Content object leaves them alone but still marks the code as used.
    if (const protocol::Json* c = protocol::Content(answer); c && c->is_object()) {
      GameManager::Silver = protocol::GetLong(*c, "Silver");
      GameManager::Gold = protocol::GetLong(*c, "Gold");
      GameManager::Diamonds = protocol::GetLong(*c, "Diamonds");
    }
    // Must be set before UpdateUI, which reads it to hide the enter-code button.
    GameManager::isInvited = true;
    UpdateUI();
    if (HomeScene::intance) HomeScene::intance->UpdateGUI();
    GameManager::needLeaderboardUpdate = false;
  }
  // Reached for accepted and refused codes alike, with the wording taken from the answer.
  Toast(protocol::Message(answer));
}

}  // namespace kalvora
