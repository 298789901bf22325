/*
 * Hands out the process-wide store: the pointer last set, which is not owned here, or an in-memory
 * one while none is set.
 */
#include "platform/services/PreferenceStore.h"

namespace kalvora::platform {

namespace {
MemoryPreferenceStore& FallbackStore() {
  static MemoryPreferenceStore store;
  return store;
}
PreferenceStore* g_store = nullptr;
}  // namespace

PreferenceStore& Preferences() {
  return g_store ? *g_store : FallbackStore();
}
void SetPreferences(PreferenceStore* store) {
  g_store = store;
}

}  // namespace kalvora::platform
