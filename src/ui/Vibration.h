// The device's vibration motor, as a device service. A desktop has none: the
// local provider logs each request and counts them, so the game's vibration
// rules can be watched and tested.
#pragma once

namespace kalvora {

class VibrationService {
 public:
  virtual ~VibrationService() = default;
  virtual void Vibrate() = 0;
};

class LocalVibration final : public VibrationService {
 public:
  void Vibrate() override;
  int count() const { return count_; }

 private:
  int count_ = 0;
};

// The service in use: the local provider unless another was set.
VibrationService& Vibration();
// Replaces it (tests, a real device); nullptr restores the local provider.
void SetVibration(VibrationService* service);

}  // namespace kalvora
