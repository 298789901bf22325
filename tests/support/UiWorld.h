// A headless world for the presentation tests: the manual clock, scene files
// built from JSON documents, the preference store in memory, and a recording
// audio sink.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "platform/engine/ui/Media.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/headless/TestWorld.h"
#include "platform/services/PreferenceStore.h"

namespace kalvora::testing {

struct PlayedSound {
  std::string clip;
  float volume;
  bool oneShot;
};

class RecordingSink final : public engine::AudioSink {
 public:
  std::vector<PlayedSound> played;
  int stops = 0;
  void OnPlay(const engine::AudioSource&, const engine::AudioClipRef& clip, float volume,
              bool oneShot) override {
    played.push_back({clip ? clip->name() : std::string(), volume, oneShot});
  }
  void OnStop(const engine::AudioSource&) override { ++stops; }
};

class UiWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetPreferences(&store);
    GameManager::ResetForTests();
    engine::SceneFile::Install(world.engine());
    engine::UiRuntime::Of(world.engine()).SetAudioSink(&sink);
  }
  void TearDown() override {
    engine::UiRuntime::Of(world.engine()).SetAudioSink(nullptr);
    platform::SetPreferences(nullptr);
  }
  // Builds the elements of a scene document into the world; fails the test
  // when the document does not load.
  void Build(const nlohmann::json& elements) {
    std::string error;
    ASSERT_TRUE(engine::SceneFile::Build(world.engine(), "Test",
                                         nlohmann::json{{"elements", elements}}, error))
        << error;
  }
  engine::GameObject* Find(const std::string& path) { return world.Find(path); }
  template <class T>
  T* Get(const std::string& path) {
    engine::GameObject* go = world.Find(path);
    return go ? go->GetComponent<T>() : nullptr;
  }

  platform::MemoryPreferenceStore store;
  engine::TestWorld world;
  RecordingSink sink;
};

}  // namespace kalvora::testing
