/*
 * Keeps a list of handlers for each event name and runs them on dispatch. Changes build a new list
 * under mutex_ and put it in the map, while Dispatch() takes a reference to the current list and
 * calls the handlers with the lock released, so a handler may add or remove others. Old and new
 * lists share their entries, which is how the removed flag reaches a dispatch still working
 * through an old list.
 */
#include "protocol/socketio/Handlers.h"

#include <algorithm>
#include <exception>

#include "platform/services/Log.h"

namespace kalvora::protocol::socketio {

// Call with mutex_ held, as nextId_ is shared. The list must be one not yet published.
HandlerId EventHandlers::NewEntry(List& list, Handler handler, HandlerKey key,
                                  std::function<bool()> alive) {
  auto entry = std::make_shared<Entry>();
  entry->id = nextId_++;
  entry->key = std::move(key);
  entry->fn = std::move(handler);
  entry->alive = std::move(alive);
  list.push_back(std::move(entry));
  return list.back()->id;
}

HandlerId EventHandlers::Add(std::string_view event, Handler handler, HandlerKey key,
                             std::function<bool()> alive) {
  std::lock_guard lock(mutex_);
  auto it = byEvent_.find(event);
  // Copies the pointers, not the entries, so a later removal is still seen through older lists.
  List list = it != byEvent_.end() && it->second ? *it->second : List{};
  HandlerId id = NewEntry(list, std::move(handler), std::move(key), std::move(alive));
  Publish(it, event, std::move(list));
  return id;
}

HandlerId EventHandlers::Replace(std::string_view event, Handler handler, HandlerKey key,
                                 std::function<bool()> alive) {
  std::lock_guard lock(mutex_);
  auto it = byEvent_.find(event);
  if (it != byEvent_.end() && it->second)
    for (const auto& e : *it->second) e->removed = true;
  List list;
  HandlerId id = NewEntry(list, std::move(handler), std::move(key), std::move(alive));
  Publish(it, event, std::move(list));
  return id;
}

// The iterator must come from a find() under the same hold of the lock, or another thread's change
// could have invalidated it.
void EventHandlers::Publish(Map::iterator it, std::string_view event, List list) {
  auto published = std::make_shared<const List>(std::move(list));
  if (it != byEvent_.end()) {
    it->second = std::move(published);
  } else {
    byEvent_.emplace(std::string(event), std::move(published));
  }
}

// Removes the first match only. The predicate runs under mutex_, so it must not call back into
// this object.
bool EventHandlers::RemoveWhere(std::string_view event,
                                const std::function<bool(const Entry&)>& match) {
  std::lock_guard lock(mutex_);
  auto it = byEvent_.find(event);
  if (it == byEvent_.end() || !it->second) return false;
  const List& current = *it->second;
  auto e = std::find_if(current.begin(), current.end(),
                        [&](const auto& entry) { return match(*entry); });
  if (e == current.end()) return false;
  (*e)->removed = true;
  List list;
  list.reserve(current.size() - 1);
  for (const auto& entry : current)
    if (entry != *e) list.push_back(entry);
  // An event with no handlers left loses its map entry. Either branch may free the old list that
  // current and e refer to, so neither may be used afterwards.
  if (list.empty()) {
    byEvent_.erase(it);
  } else {
    it->second = std::make_shared<const List>(std::move(list));
  }
  return true;
}

bool EventHandlers::Remove(std::string_view event, HandlerId id) {
  return RemoveWhere(event, [id](const Entry& e) { return e.id == id; });
}

bool EventHandlers::Remove(std::string_view event, const HandlerKey& key) {
  // Handlers added without a key all hold an empty one, so an empty key would remove an unrelated
  // handler.
  if (key.empty()) return false;
  return RemoveWhere(event, [&key](const Entry& e) { return e.key == key; });
}

void EventHandlers::Clear() {
  std::lock_guard lock(mutex_);
  for (auto& [name, list] : byEvent_)
    if (list)
      for (const auto& e : *list) e->removed = true;
  byEvent_.clear();
}

std::size_t EventHandlers::Count(std::string_view event) const {
  std::lock_guard lock(mutex_);
  auto it = byEvent_.find(event);
  return it == byEvent_.end() || !it->second ? 0 : it->second->size();
}

std::size_t EventHandlers::Dispatch(std::string_view event, const Json& data) {
  ListPtr snapshot;
  {
    std::lock_guard lock(mutex_);
    auto it = byEvent_.find(event);
    if (it == byEvent_.end()) return 0;
    snapshot = it->second;
  }
  if (!snapshot) return 0;
  std::size_t ran = 0;
  for (const auto& entry : *snapshot) {
    if (entry->removed) continue;
    if (entry->alive && !entry->alive()) {
      // This takes the lock again, which works because none is held here. The snapshot keeps the
      // entry alive, so its address identifies it.
      RemoveWhere(event, [&](const Entry& e) { return &e == entry.get(); });
      continue;
    }
    // Counted before the call, so a handler that throws counts as run.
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
