// The device's key/value preference store: text and integer values by key.
// The real backend is FilePreferenceStore (a journal file in the data
// folder); tests use MemoryPreferenceStore.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kalvora::platform {

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual bool HasKey(const std::string& key) const = 0;
  virtual std::optional<std::string> GetString(const std::string& key) const = 0;
  virtual std::optional<int64_t> GetInt(const std::string& key) const = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void SetInt(const std::string& key, int64_t value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Makes every change so far durable. Backends may also save on their own.
  virtual void Save() = 0;

  // Convenience reads with a default for an absent key (or one of the other kind).
  std::string GetString(const std::string& key, const std::string& fallback) const {
    return GetString(key).value_or(fallback);
  }
  int64_t GetInt(const std::string& key, int64_t fallback) const {
    return GetInt(key).value_or(fallback);
  }
};

// Kept in memory only: for tests and for the tool.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  using PreferenceStore::GetInt;
  using PreferenceStore::GetString;
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  std::optional<std::string> GetString(const std::string& key) const override {
    auto it = values_.find(key);
    if (it == values_.end() || it->second.isInt) return std::nullopt;
    return it->second.text;
  }
  std::optional<int64_t> GetInt(const std::string& key) const override {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.isInt) return std::nullopt;
    return it->second.number;
  }
  void SetString(const std::string& key, const std::string& value) override {
    values_[key] = Value{false, value, 0};
  }
  void SetInt(const std::string& key, int64_t value) override {
    values_[key] = Value{true, {}, value};
  }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void DeleteAll() override { values_.clear(); }
  void Save() override {}
  size_t size() const { return values_.size(); }

 private:
  struct Value {
    bool isInt = false;
    std::string text;
    int64_t number = 0;
  };
  std::map<std::string, Value> values_;
};

// The process-wide store that game code reads (set once at start-up, and by tests).
PreferenceStore& Preferences();
void SetPreferences(PreferenceStore* store);

}  // namespace kalvora::platform
