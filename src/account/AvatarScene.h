// The profile editor ("Avatar"): the sign-up form of a new player (opened by
// the login screen with comeFromLogin set) and the editor of a signed-in
// player's profile (opened from the lobby). Name, payout number, gender, and
// a picture: a built-in avatar of that gender, the social account's picture,
// or an own photo from a file, cropped to a square.
//
// A photo is chosen with the desktop's file chooser (zenity or kdialog) where
// one is installed, else typed as a path into the editor's path field. Files
// are read up to 32 MiB and scaled down to 512 pixels on the longest side.
//
// Main thread only; the chooser's answer is handed back with Engine::Post.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

class AvatarScene : public engine::Component {
 public:
  static inline AvatarScene* intance = nullptr;

  // ---- scene references ----
  engine::AudioSource* bgMusic = nullptr;
  engine::InputField* nameInput = nullptr;
  engine::InputField* paytmNumber = nullptr;
  int maleCount = 5;
  int famaleCount = 5;
  std::vector<engine::Toggle*> genderToggle;  // 0 female, 1 male
  engine::RawImage* profileImage2 = nullptr;
  engine::Button* fbBtn = nullptr;
  engine::GameObject* fbIcon = nullptr;
  engine::GameObject* googleIcon = nullptr;
  engine::GameObject* scrollContent = nullptr;
  engine::GameObject* scroll = nullptr;
  engine::PrefabRef avatarButton;  // the template of one avatar in the strip
  engine::GameObject* inviteCodePopup = nullptr;
  engine::InputField* inviteCodeField = nullptr;
  engine::Text* rewardText = nullptr;
  engine::Button* avatarBtn = nullptr;
  engine::Button* cameraBtn = nullptr;
  engine::Button* galleryBtn = nullptr;
  engine::Button* okBtn = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::Button* inviteSubmitBtn = nullptr;
  engine::Button* inviteCloseBtn = nullptr;
  // The path field, for a desktop without a file chooser.
  engine::GameObject* pathPanel = nullptr;
  engine::InputField* pathField = nullptr;
  engine::Button* pathOkBtn = nullptr;
  engine::Button* pathCancelBtn = nullptr;

  // ---- the editor's state ----
  int profileType = 1;  // 0 social picture, 1 avatar, 2 own photo
  std::shared_ptr<engine::Texture> fbImage;
  std::shared_ptr<engine::Texture> cameraImage;
  int gender = 1;
  int avatarIndex = 0;

  // ---- operations ----
  void OnFBBtn();
  void OnAvatarBtn();
  void OnCameraBtn();
  void OnGalleryBtn();
  void OnOkBtn();
  void OnCloseBtn();
  void OnInviteSubmit();
  void OnInviteClose();
  void ChangeGender(bool on);
  void UpdateAvatar();
  void UpdateProfileImage();
  // A chosen picture file: the photo, or nothing when it does not load.
  void OnImagePath(const std::string& path);
  // The opening has run: pictures fetched, form filled, cover lifted.
  bool isReady() const { return ready_; }
  // The same as the back key pressed twice.
  void CloseEditor() { OnCloseBtn(); }

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& properties) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Coroutine Opening();
  engine::Coroutine SignUp();
  engine::Coroutine ProfileUpdate();
  void ChoosePicture(const char* title);
  int CountOf(int g) const { return g == 1 ? maleCount : famaleCount; }
  bool ready_ = false;
};

// Reads a PNG or JPEG file (up to 32 MiB) and scales it down so that its
// longest side is at most maxSide; null when it cannot be read.
std::shared_ptr<engine::Texture> LoadPictureFile(const std::string& path, int maxSide);
// The picture scaled down (area average) to fit maxSide; the same picture
// when it fits already.
std::shared_ptr<engine::Texture> ScaleDown(const std::shared_ptr<engine::Texture>& picture,
                                           int maxSide);

}  // namespace kalvora
