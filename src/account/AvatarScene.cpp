/*
 * Runs the screen where a player sets name, number, gender and picture, both to finish a sign-up
 * and to change a saved profile. Opening copies GameManager's values into the editor's own fields;
 * the gender and picture controls change only those fields, and UpdateProfileImage shows the
 * preview from them. OnOkBtn checks the typed text and leads to SignUp or ProfileUpdate, which
 * send the choices, store the server's answer in GameManager and load the home scene. A picture
 * chooser answers through a mailbox guarded by a mutex, which Awake fills and OnDestroy empties.
 */
#include "account/AvatarScene.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "core/CoreSignals.h"
#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "core/ImageDownloader.h"
#include "core/WebSeviceData.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/services/Desktop.h"
#include "protocol/Response.h"
#include "ui/SoundSetting.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(AvatarScene)

using protocol::Json;

namespace {

// 32 MiB, compared with the file's size before any of it is read into memory.
constexpr std::uintmax_t kMaxPictureFile = 32ull * 1024 * 1024;
constexpr int kPhotoSide = 512;

void Click() {
  if (SoundSetting::intance) SoundSetting::intance->PlayBtnClick();
}

void ShowCover(bool shown) {
  if (GeneralFunction::intance && GeneralFunction::intance->loadingView1)
    GeneralFunction::intance->loadingView1->SetActive(shown);
}

void Toast(const std::string& text) {
  if (GeneralFunction::intance) GeneralFunction::intance->showToast(text, 2.5f);
}

void LoadScene(const std::string& name) {
  if (GeneralFunction::intance) GeneralFunction::intance->LoadSceneWithLoadingScreen(name, 0);
}

// Strips spaces, tabs and line ends only. Blank text comes back empty, so callers need just
// empty() to spot a field with nothing typed.
std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Characters, not bytes: a number typed in another script counts as typed.
std::size_t CharacterCount(const std::string& s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts once
  // at its lead byte. Ten Devanagari digits take 30 bytes and still count as 10.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Reads a comma-separated list and keeps the parts that are whole numbers. "100, 200,5x,,900"
// gives 100, 200 and 900: stoll skips the leading space, "5x" is used only up to its first
// character, and the empty part throws. A number too big for long long throws too and is left out.
std::vector<std::int64_t> BootAmounts(const std::string& text) {
  std::vector<std::int64_t> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    try {
      std::size_t used = 0;
      long long v = std::stoll(part, &used);
      if (used == part.size()) out.push_back(v);
    } catch (...) {
      // not a number: left out
    }
  }
  return out;
}

// Built-in avatars, decoded once each.
std::shared_ptr<engine::Texture> AvatarPicture(int gender, int index) {
  // The cache lasts as long as the program and has no lock, so calls must stay on one thread. A
  // picture that fails to load leaves its slot empty, and the next call for it tries again.
  static std::map<std::string, std::shared_ptr<engine::Texture>> cache;
  const std::string path = "Gender/" + std::to_string(gender) + "/" + std::to_string(index);
  auto& slot = cache[path];
  if (!slot) {
    auto sprite = engine::Assets::LoadSprite(path);
    if (sprite && sprite->texture)
      slot = sprite->texture;
    else if (sprite)
      slot = LoadPictureFile(sprite->file, 1024);
  }
  return slot;
}

// Where a chooser thread hands its answer: the engine while the editor
// lives, nothing after.
struct Mailbox {
  // Guards the engine pointer, which Awake and OnDestroy write and a chooser's callback reads.
  std::mutex mutex;
  engine::Engine* engine = nullptr;
};
// Shared ownership: each chooser callback holds its own reference, so the mailbox outlives any
// answer still to come.
std::shared_ptr<Mailbox> g_mailbox = std::make_shared<Mailbox>();

}  // namespace

// --------------------------------------------------------------- pictures ---

std::shared_ptr<engine::Texture> ScaleDown(const std::shared_ptr<engine::Texture>& picture,
                                           int maxSide) {
  // A picture that already fits is returned as the same object, not a copy. A larger one keeps its
  // proportions: 2048 x 1024 with maxSide 512 gives f = 0.25 and a 512 x 256 result.
  if (!picture || picture->width <= 0 || picture->height <= 0) return nullptr;
  const int longest = std::max(picture->width, picture->height);
  if (longest <= maxSide) return picture;
  const double f = static_cast<double>(maxSide) / longest;
  // Rounded to the nearest pixel and kept at 1 or more: a 3000 x 2 picture scaled to 512 would
  // otherwise get a height of 0.
  const int w = std::max(1, static_cast<int>(picture->width * f + 0.5));
  const int h = std::max(1, static_cast<int>(picture->height * f + 0.5));
  auto out = std::make_shared<engine::Texture>();
  out->Resize(w, h);
  // Each target pixel is the average of the source pixels it covers.
  for (int y = 0; y < h; ++y) {
    // Source rows y0 up to but not including y1 feed target row y. From 1024 rows to 256, row 1
    // takes rows 4 to 7. Each span starts where the last one ended, and the max keeps at least one
    // row in it, so n below is never 0.
    const int y0 = y * picture->height / h, y1 = std::max(y0 + 1, (y + 1) * picture->height / h);
    for (int x = 0; x < w; ++x) {
      const int x0 = x * picture->width / w, x1 = std::max(x0 + 1, (x + 1) * picture->width / w);
      unsigned long sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c)
            sum[c] += picture->rgba[(static_cast<std::size_t>(sy) * picture->width + sx) * 4 + c];
      const unsigned long n = static_cast<unsigned long>((y1 - y0) * (x1 - x0));
      for (int c = 0; c < 4; ++c)
        out->rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c] =
            static_cast<std::uint8_t>(sum[c] / n);
    }
  }
  return out;
}

// Gives null for a path that is missing, empty, too large or not a regular file. A failed decode
// also ends as null, because ScaleDown passes a null picture on.
std::shared_ptr<engine::Texture> LoadPictureFile(const std::string& path, int maxSide) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > kMaxPictureFile || !std::filesystem::is_regular_file(path, ec))
    return nullptr;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in && !in.eof()) return nullptr;
  return ScaleDown(DecodePicture(bytes.str()), maxSide);
}

// ------------------------------------------------------------- the editor ---

void AvatarScene::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("bgMusic", bgMusic);
  b.Bind("nameInput", nameInput);
  b.Bind("paytmNumber", paytmNumber);
  b.Bind("genderToggle", genderToggle);
  b.Bind("profileImage2", profileImage2);
  b.Bind("fbBtn", fbBtn);
  b.Bind("fbIcon", fbIcon);
  b.Bind("googleIcon", googleIcon);
  b.Bind("scrollContent", scrollContent);
  b.Bind("scroll", scroll);
  b.Bind("avatarButton", avatarButton);
  b.Bind("inviteCodePopup", inviteCodePopup);
  b.Bind("inviteCodeField", inviteCodeField);
  b.Bind("rewardText", rewardText);
  b.Bind("avatarBtn", avatarBtn);
  b.Bind("cameraBtn", cameraBtn);
  b.Bind("galleryBtn", galleryBtn);
  b.Bind("okBtn", okBtn);
  b.Bind("closeBtn", closeBtn);
  b.Bind("inviteSubmitBtn", inviteSubmitBtn);
  b.Bind("inviteCloseBtn", inviteCloseBtn);
  b.Bind("pathPanel", pathPanel);
  b.Bind("pathField", pathField);
  b.Bind("pathOkBtn", pathOkBtn);
  b.Bind("pathCancelBtn", pathCancelBtn);
}

void AvatarScene::Configure(const nlohmann::json& p) {
  // A key that is absent or not an integer leaves the count as it was. The floor of 1 matters
  // because UpdateAvatar clamps to CountOf(gender) - 1, and std::clamp needs an upper bound no
  // lower than 0 there.
  if (auto it = p.find("maleCount"); it != p.end() && it->is_number_integer())
    maleCount = std::max(1, it->get<int>());
  if (auto it = p.find("famaleCount"); it != p.end() && it->is_number_integer())
    famaleCount = std::max(1, it->get<int>());
}

void AvatarScene::Awake() {
  intance = this;
  CoreSignals::closeProfileEditor.Connect(*this, [this] { CloseEditor(); });
  {
    // The lock lasts only for this block; a chooser's thread may be reading the pointer at the
    // same moment.
    std::lock_guard lock(g_mailbox->mutex);
    g_mailbox->engine = &engine();
  }
  fbBtn->onClick.Add([this] { OnFBBtn(); });
  avatarBtn->onClick.Add([this] { OnAvatarBtn(); });
  cameraBtn->onClick.Add([this] { OnCameraBtn(); });
  galleryBtn->onClick.Add([this] { OnGalleryBtn(); });
  okBtn->onClick.Add([this] { OnOkBtn(); });
  closeBtn->onClick.Add([this] { OnCloseBtn(); });
  inviteSubmitBtn->onClick.Add([this] { OnInviteSubmit(); });
  inviteCloseBtn->onClick.Add([this] { OnInviteClose(); });
  pathOkBtn->onClick.Add([this] {
    pathPanel->SetActive(false);
    OnImagePath(Trim(pathField->text()));
  });
  pathCancelBtn->onClick.Add([this] { pathPanel->SetActive(false); });
  // The two toggles are one choice.
  if (!genderToggle.empty() && genderToggle[0]->gameObject()->parent()) {
    auto* group = genderToggle[0]->gameObject()->parent()->AddComponent<engine::ToggleGroup>();
    for (auto* t : genderToggle) t->SetGroup(group);
  }
}

void AvatarScene::OnDestroy() {
  // Cleared only if it still points here, so an editor destroyed after a newer one woke does not
  // wipe the newer one's entry.
  if (intance == this) intance = nullptr;
  std::lock_guard lock(g_mailbox->mutex);
  // From here on a late chooser answer finds no engine and is dropped.
  if (g_mailbox->engine == &engine()) g_mailbox->engine = nullptr;
}

void AvatarScene::Start() {
  StartCoroutine(Opening());
}

engine::Coroutine AvatarScene::Opening() {
  ShowCover(true);
  rewardText->SetText("You and your friend will get reward chips");
  // Awaited before the fields are filled, since socialImage and cameraImage are read right after
  // it.
  if (WebSeviceData::intance) co_await WebSeviceData::intance->downloadProfilePic();
  profileType = GameManager::ProfileType;
  fbImage = GameManager::socialImage;
  cameraImage = GameManager::cameraImage;
  // Brings a stored value into the range of the toggles: with two of them, 5 becomes 1. Both this
  // clamp and the index below need at least one toggle.
  gender = std::clamp(GameManager::PlayerGender, 0, static_cast<int>(genderToggle.size()) - 1);
  avatarIndex = GameManager::AvatarIndex;
  for (auto* t : genderToggle) t->SetIsOnWithoutNotify(false);
  genderToggle[gender]->SetIsOnWithoutNotify(true);
  // Listeners are added only once the toggles show the stored gender; the single call below then
  // builds the avatar strip.
  for (auto* t : genderToggle) t->onValueChanged.Add([this](bool on) { ChangeGender(on); });
  ChangeGender(true);
  nameInput->SetText(GameManager::PlayerName);
  paytmNumber->SetText(GameManager::paytmNumber);
  // The button for the social picture is hidden for an id that contains "APPLE_", even though that
  // login counts as social.
  const bool social = GameManager::isSocialLogin() &&
                      GameManager::SocialId.get().find("APPLE_") == std::string::npos;
  fbBtn->gameObject()->SetActive(social);
  fbIcon->SetActive(GameManager::isFBLogin);
  googleIcon->SetActive(!GameManager::isFBLogin);
  UpdateProfileImage();
  UpdateAvatar();
  co_await engine::Seconds(0.5);
  ShowCover(false);
  bgMusic->mute =
      GameManager::isDisableAllSound || !GameManager::isBGSound || GameManager::comeFromLogin;
  bgMusic->Play();
  ready_ = true;
}

// ---------------------------------------------------------------- gender ---

void AvatarScene::ChangeGender(bool on) {
  // Only a toggle going on counts, so switching from one to the other rebuilds the strip once.
  if (!on) return;
  for (std::size_t i = 0; i < genderToggle.size(); ++i)
    if (genderToggle[i]->isOn()) {
      gender = static_cast<int>(i);
      break;
    }
  avatarIndex = std::clamp(avatarIndex, 0, CountOf(gender));
  // The loop ends only because each child leaves the parent at once; a destruction put off to the
  // end of the frame would keep the count from falling.
  while (scrollContent->childCount() > 0)
    engine().DestroyImmediate(scrollContent->child(scrollContent->childCount() - 1));
  // Item i stands at (i - (count - 1) / 2) * 190. Five avatars land at -380, -190, 0, 190 and 380;
  // four land at -285, -95, 95 and 285.
  for (int i = 0; i < CountOf(gender); ++i) {
    engine::GameObject* item = engine::Instantiate(engine(), avatarButton, scrollContent);
    if (!item) continue;
    item->name = "Avatar" + std::to_string(i);
    // One row, centred in the strip.
    item->rect.anchoredPosition = {(static_cast<float>(i) - (CountOf(gender) - 1) / 2.0f) * 190, 0};
    if (auto* face = item->Find("Face"); face && face->GetComponent<engine::RawImage>())
      face->GetComponent<engine::RawImage>()->texture = AvatarPicture(gender, i);
    // The index is captured by value, so each button keeps its own. Picking a face also switches
    // the profile back to a built-in avatar if a photo was chosen.
    if (auto* button = item->GetComponent<engine::Button>())
      button->onClick.Add([this, i] {
        avatarIndex = i;
        profileType = 1;
        UpdateAvatar();
      });
  }
  UpdateAvatar();
  Click();
}

// --------------------------------------------------------------- preview ---

void AvatarScene::UpdateAvatar() {
  // The two genders may have different counts: index 7 with only 5 avatars becomes 4. profileType
  // is left alone, so a chosen photo stays in the preview when the gender changes.
  avatarIndex = std::clamp(avatarIndex, 0, CountOf(gender) - 1);
  UpdateProfileImage();
}

void AvatarScene::UpdateProfileImage() {
  scroll->SetActive(false);
  std::shared_ptr<engine::Texture> shown;
  // 0 is the social picture, 1 a built-in avatar and 2 the player's own photo. Any other value
  // clears the preview and leaves the strip hidden.
  switch (profileType) {
    case 2:
      shown = cameraImage;
      break;
    case 1:
      shown = AvatarPicture(gender, avatarIndex);
      break;
    case 0:
      shown = fbImage;
      break;
    default:
      profileImage2->texture = nullptr;
      return;
  }
  ImageDownloader::ReleaseTarget(profileImage2);
  profileImage2->texture = shown;
  scroll->SetActive(true);
  // The chosen avatar is marked in the strip.
  for (std::size_t i = 0; i < scrollContent->childCount(); ++i)
    if (auto* mark = scrollContent->child(i)->Find("Selected"))
      mark->SetActive(profileType == 1 && static_cast<int>(i) == avatarIndex);
}

void AvatarScene::OnFBBtn() {
  profileType = 0;
  UpdateProfileImage();
  Click();
}

void AvatarScene::OnAvatarBtn() {
  profileType = 1;
  UpdateAvatar();
  Click();
}

// ------------------------------------------------------------- own photo ---

void AvatarScene::OnCameraBtn() {
  Click();
  // A desktop has no camera sheet: the photo comes from a file as well.
  ExtentionMethods::Log("Permission result: Granted");
  GameManager::LogEvent("USE_CAMERA_IMAGE");
  ChoosePicture("Select a photo");
}

void AvatarScene::OnGalleryBtn() {
  Click();
  GameManager::LogEvent("USE_GALLERY_IMAGE");
  ExtentionMethods::Log("Permission result: Granted");
  ChoosePicture("Select a PNG image");
}

void AvatarScene::ChoosePicture(const char* title) {
  // The callback may run after the editor has gone, so it holds a reference that can be tested,
  // not a bare this.
  auto self = refAs<AvatarScene>();
  auto mailbox = g_mailbox;
  const bool asked = !platform::FileChooser::Available().empty() &&
                     platform::FileChooser::ChoosePicture(title, [self, mailbox](std::string path) {
                       // Held until Post returns, so OnDestroy cannot clear the pointer between
                       // the test and its use.
                       std::lock_guard lock(mailbox->mutex);
                       if (!mailbox->engine) return;
                       // The picture is loaded in the posted work, not in the chooser's callback.
                       // The editor is tested again there, as it may have gone since the answer
                       // was posted.
                       mailbox->engine->Post([self, path = std::move(path)] {
                         if (self) self->OnImagePath(path);
                       });
                     });
  // False both when no chooser is available and when one refuses the request; either way the path
  // panel opens, and its OK button ends in OnImagePath as well.
  if (asked) return;
  // No chooser on this desktop: the path field asks instead.
  pathField->SetText("");
  pathPanel->SetActive(true);
  pathField->ActivateInputField();
}

void AvatarScene::OnImagePath(const std::string& path) {
  ExtentionMethods::Log("Image path: " + path);
  // An empty path, such as a blank path field, changes nothing and shows no message.
  if (path.empty()) return;
  auto picture = LoadPictureFile(path, kPhotoSide);
  // A failed load returns before any field is set, so the earlier choice and its preview stay.
  if (!picture) {
    ExtentionMethods::Log("Couldn't load texture from " + path);
    Toast("Couldn't open that picture");
    return;
  }
  profileType = 2;
  // The crop comes after the scaling, so it works on a picture of at most 512 pixels a side.
  cameraImage = ExtentionMethods::CropCenterSqure(*picture);
  UpdateProfileImage();
}

// --------------------------------------------------------------- confirm ---

void AvatarScene::OnOkBtn() {
  if (Trim(nameInput->text()).empty()) {
    Toast("Please enter your name");
    ShowCover(false);
    return;
  }
  const std::string number = Trim(paytmNumber->text());
  // The number is optional: blank passes, anything else must be 10 characters long after trimming.
  if (!number.empty() && CharacterCount(number) != 10) {
    Toast("Please enter Valid Paytm Number");
    ShowCover(false);
    return;
  }
  Click();
  // Three ways on from here: a saved profile is updated, a guest signs up at once without an
  // invite code, and other new players first get the invite popup, whose two buttons both start
  // SignUp.
  if (!GameManager::comeFromLogin) {
    StartCoroutine(ProfileUpdate());
  } else if (GameManager::isGuestLogin()) {
    OnInviteClose();
  } else {
    inviteCodeField->SetText(GameManager::FriendInviteCode);
    inviteCodePopup->SetActive(true);
  }
}

void AvatarScene::OnInviteSubmit() {
  GameManager::referCode = inviteCodeField->text();
  inviteCodePopup->SetActive(false);
  StartCoroutine(SignUp());
}

void AvatarScene::OnInviteClose() {
  GameManager::referCode = "";
  inviteCodePopup->SetActive(false);
  StartCoroutine(SignUp());
}

engine::Coroutine AvatarScene::SignUp() {
  const std::string name = Trim(nameInput->text());
  // signUpWebService takes no arguments, so the choices go into GameManager before the call,
  // unlike in ProfileUpdate. If the request fails they stay there, and comeFromLogin stays true,
  // so pressing OK again leads back to a sign-up.
  GameManager::PlayerName = name;
  GameManager::AvatarIndex = avatarIndex;
  GameManager::paytmNumber = Trim(paytmNumber->text());
  GameManager::LogEvent("USE_PROFILE_TYPE_" + std::to_string(profileType));
  if (profileType == 0) {
    // The social picture goes up as the player's own photo.
    profileType = 2;
    cameraImage = fbImage;
  } else if (GameManager::isGuestLogin()) {
    // A guest has no real first name: "Guest" takes that place and the typed name becomes the last
    // name.
    GameManager::FirstName = "Guest";
    GameManager::LastName = name;
  }
  GameManager::ProfileType = profileType;
  GameManager::socialImage = fbImage;
  GameManager::cameraImage = cameraImage;
  GameManager::PlayerGender = gender;
  ShowCover(true);
  if (!WebSeviceData::intance) co_return;
  co_await WebSeviceData::intance->signUpWebService();
  const Json& reply = WebSeviceData::userData;
  // Tested before the status code, because without an answer there is no status to read.
  if (WebSeviceData::networkError || reply.is_null()) {
    Toast("Opps! No Network.");
    GameManager::isLogin = false;
    ShowCover(false);
    co_return;
  }
  if (protocol::StatusCode(reply) != 200) {
    GameManager::isLogin = false;
    Toast(protocol::Message(reply));
    ShowCover(false);
    co_return;
  }
  GameManager::comeFromLogin = false;
  GameManager::isLogin = true;
  ExtentionMethods::Log("Datat : " + protocol::DumpJson(reply));
  const Json* content = protocol::Content(reply);
  // Content that is missing or not an object is replaced by an empty one, so the reads below fall
  // back to their defaults. The conditional yields a temporary, which this reference keeps alive
  // to the end of the coroutine.
  const Json& c = content && content->is_object() ? *content : Json::object();
  GameManager::UserId = protocol::MyStr(c, "UserId");
  GameManager::PlayerName = protocol::MyStr(c, "Name");
  // The fallback is what the player chose here, so an answer without the field keeps the choice.
  GameManager::PlayerGender = static_cast<int>(protocol::GetLong(c, "Gender", gender));
  GameManager::AvatarIndex = static_cast<int>(protocol::GetLong(c, "AvatarIndex", avatarIndex));
  GameManager::Gold = protocol::GetLong(c, "Gold");
  GameManager::Silver = protocol::GetLong(c, "Silver");
  GameManager::Diamonds = protocol::GetLong(c, "Diamonds");
  GameManager::UserLevel = protocol::MyStr(c, "UserLevel");
  GameManager::isInvited = protocol::GetLong(c, "IsInvited") == 1;
  GameManager::InviteCode = protocol::MyStr(c, "InviteCode");
  GameManager::InviteMembarLimit =
      protocol::GetLong(c, "UserInviteLimit", GameManager::InviteMembarLimit);
  GameManager::InviteReward = protocol::GetLong(c, "UserInviteReward", GameManager::InviteReward);
  GameManager::InvitedReward =
      protocol::GetLong(c, "UserInvitedReward", GameManager::InvitedReward);
  GameManager::ProfileType = static_cast<int>(protocol::GetLong(c, "ProfileType", profileType));
  GameManager::ProfileImageURL = protocol::MyStr(c, "ProfileImage");
  GameManager::setAnalyticsUserID();
  GameManager::setAnalyticsUserGender();
  GameManager::LogEvent("SignUp With LoginType " + std::to_string(GameManager::LoginType.get()));
  GameManager::bootAmountList = BootAmounts(protocol::MyStr(c, "BootAmountList"));
  LoadScene("HomeScene");
}

// Sends the edits as arguments. Apart from the number, GameManager gets them only after a 200
// answer, so a failed update leaves the saved name, gender and picture as they were.
engine::Coroutine AvatarScene::ProfileUpdate() {
  ShowCover(true);
  const std::string name = Trim(nameInput->text());
  GameManager::paytmNumber = Trim(paytmNumber->text());
  GameManager::LogEvent("USE_PROFILE_TYPE_" + std::to_string(profileType));
  if (profileType == 0) {
    // The social picture is sent as an own photo, as in SignUp. The change stays in the fields, so
    // a second try after a failure sends type 2 with the same picture.
    profileType = 2;
    cameraImage = fbImage;
  }
  // Only an own photo is uploaded; for a built-in avatar the index says enough and the picture is
  // null.
  std::shared_ptr<engine::Texture> picture = profileType == 2 ? cameraImage : nullptr;
  if (!WebSeviceData::intance) co_return;
  co_await WebSeviceData::intance->updateProfileWebService(name, gender, avatarIndex, profileType,
                                                           picture);
  const Json& reply = WebSeviceData::updateProfileData;
  if (WebSeviceData::networkError || reply.is_null()) {
    Toast("Opps! No Network.");
    ShowCover(false);
    co_return;
  }
  if (protocol::StatusCode(reply) != 200) {
    Toast(protocol::Message(reply));
    ShowCover(false);
    co_return;
  }
  ExtentionMethods::Log("Datat : " + protocol::DumpJson(reply));
  // The name comes from the editor alone; gender, avatar and profile type are set here and then
  // overwritten from the answer, which falls back to these same values.
  GameManager::PlayerName = name;
  GameManager::AvatarIndex = avatarIndex;
  GameManager::ProfileType = profileType;
  GameManager::PlayerGender = gender;
  GameManager::socialImage = fbImage;
  // The server's values win.
  const Json* content = protocol::Content(reply);
  const Json& c = content && content->is_object() ? *content : Json::object();
  GameManager::PlayerGender = static_cast<int>(protocol::GetLong(c, "Gender", gender));
  GameManager::AvatarIndex = static_cast<int>(protocol::GetLong(c, "AvatarIndex", avatarIndex));
  GameManager::ProfileType = static_cast<int>(protocol::GetLong(c, "ProfileType", profileType));
  GameManager::ProfileImageURL = protocol::MyStr(c, "ProfileImage");
  GameManager::setAnalyticsUserGender();
  // Compares the pointers, not the pixels: the stored photo is replaced when the editor holds
  // another texture object.
  if (profileType == 2 && cameraImage != GameManager::cameraImage)
    GameManager::cameraImage = cameraImage;
  LoadScene("HomeScene");
}

// ----------------------------------------------------------------- leave ---

void AvatarScene::OnCloseBtn() {
  // Leaves without storing any field. A player who has not finished signing up goes back to the
  // login scene, not to the home scene.
  ShowCover(true);
  LoadScene(GameManager::comeFromLogin ? "Login" : "HomeScene");
  Click();
}

}  // namespace kalvora
