#include "protocol/socketio/Handlers.h"

#include <algorithm>
#include <exception>

#include "platform/services/Log.h"

namespace kalvora::protocol::socketio {

HandlerId EventHandlers::AddLocked(List& list, Handler handler, HandlerKey key,
                                   std::function<bool()> alive) {
  auto entry = std::make_shared<Entry>();
  entry->id = nextId_++;
  entry->key = std::move(key);
  entry->fn = std::move(handler);
  entry->alive = std::move(alive);
  list.push_back(std::move(entry));
  return list.back()->id;
}

void EventHandlers::MarkRemoved(List& list) {
  for (auto& e : list) e->removed = true;
}

HandlerId EventHandlers::Add(std::string_view event, Handler handler, HandlerKey key,
                             std::function<bool()> alive) {
  std::lock_guard lock(mutex_);
  return AddLocked(byEvent_[std::string(event)], std::move(handler), std::move(key),
                   std::move(alive));
}

HandlerId EventHandlers::Replace(std::string_view event, Handler handler, HandlerKey key,
                                 std::function<bool()> alive) {
  std::lock_guard lock(mutex_);
  auto& list = byEvent_[std::string(event)];
  MarkRemoved(list);
  list.clear();
  return AddLocked(list, std::move(handler), std::move(key), std::move(alive));
}

bool EventHandlers::Remove(std::string_view event, HandlerId id) {
  std::lock_guard lock(mutex_);
  auto it = byEvent_.find(std::string(event));
  if (it == byEvent_.end()) return false;
  auto& list = it->second;
  auto e =
      std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->id == id; });
  if (e == list.end()) return false;
  (*e)->removed = true;
  list.erase(e);
  return true;
}

bool EventHandlers::Remove(std::string_view event, const HandlerKey& key) {
  if (key.empty()) return false;
  std::lock_guard lock(mutex_);
  auto it = byEvent_.find(std::string(event));
  if (it == byEvent_.end()) return false;
  auto& list = it->second;
  auto e =
      std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->key == key; });
  if (e == list.end()) return false;
  (*e)->removed = true;
  list.erase(e);
  return true;
}

void EventHandlers::Clear() {
  std::lock_guard lock(mutex_);
  for (auto& [name, list] : byEvent_) MarkRemoved(list);
  byEvent_.clear();
}

std::size_t EventHandlers::Count(std::string_view event) const {
  std::lock_guard lock(mutex_);
  auto it = byEvent_.find(std::string(event));
  return it == byEvent_.end() ? 0 : it->second.size();
}

std::size_t EventHandlers::Dispatch(std::string_view event, const Json& data) {
  List snapshot;
  {
    std::lock_guard lock(mutex_);
    auto it = byEvent_.find(std::string(event));
    if (it == byEvent_.end() || it->second.empty()) return 0;
    snapshot = it->second;
  }
  std::size_t ran = 0;
  for (auto& entry : snapshot) {
    {
      std::lock_guard lock(mutex_);
      if (entry->removed) continue;
    }
    if (entry->alive && !entry->alive()) {
      std::lock_guard lock(mutex_);
      if (!entry->removed) {
        entry->removed = true;
        auto it = byEvent_.find(std::string(event));
        if (it != byEvent_.end()) std::erase(it->second, entry);
      }
      continue;
    }
    ++ran;
    try {
      entry->fn(data);
    } catch (const std::exception& e) {
      platform::Log(logPrefix_, "handler of " + std::string(event) + " failed: " + e.what());
    } catch (...) {
      platform::Log(logPrefix_, "handler of " + std::string(event) + " failed");
    }
  }
  return ran;
}

}  // namespace kalvora::protocol::socketio
