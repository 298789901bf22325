/*
 * Keeps a plain pointer to the replacement service without owning it; while it is null, one static
 * logger serves every caller.
 */
#include "ui/Vibration.h"

#include "core/ExtentionMethods.h"

namespace kalvora {

namespace {
VibrationService* gVibration = nullptr;
}  // namespace

void LocalVibration::Vibrate() {
  ++count_;
  ExtentionMethods::Log("Vibrate");
}

VibrationService& Vibration() {
  static LocalVibration local;
  return gVibration ? *gVibration : local;
}

void SetVibration(VibrationService* service) {
  gVibration = service;
}

}  // namespace kalvora
