/*
 * Works out how the machine is connected from kernel files, and passes links on to subscribers.
 * Reachability::Current asks the override when one is set; otherwise it gathers the route table
 * and the mobile interfaces and leaves the decision to FromRouteTable, which sees only text and
 * names. Link listeners sit in one locked map.
 */
#include "core/DeviceServices.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kalvora {

namespace {
std::function<NetworkReachability()>& ReachabilityOverride() {
  static std::function<NetworkReachability()> f;
  return f;
}
}  // namespace

NetworkReachability Reachability::FromRouteTable(const std::string& routeTable,
                                                 const std::vector<std::string>& mobileInterfaces) {
  std::istringstream in(routeTable);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface, destination;
    if (!(fields >> iface >> destination)) continue;
    if (destination != "00000000" || iface == "lo") continue;  // only the default route
    for (const auto& m : mobileInterfaces)
      if (m == iface) return NetworkReachability::ReachableViaCarrierDataNetwork;
    // The first default route in the table decides; later ones and their metrics are not compared.
    return NetworkReachability::ReachableViaLocalAreaNetwork;
  }
  return NetworkReachability::NotReachable;
}

NetworkReachability Reachability::Current() {
  if (auto& f = ReachabilityOverride()) return f();
  std::ifstream in("/proc/net/route");
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> mobile;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
    std::string name = entry.path().filename().string();
    // Mobile broadband modems show up as wwan devices.
    if (name.rfind("wwan", 0) == 0 || std::filesystem::exists(entry.path() / "qmi", ec))
      mobile.push_back(name);
  }
  return FromRouteTable(ss.str(), mobile);
}

void Reachability::Override(std::function<NetworkReachability()> provider) {
  ReachabilityOverride() = std::move(provider);
}

namespace {
struct LinkListeners {
  std::mutex mutex;
  std::map<int, DeepLinks::Listener> listeners;
  int next = 0;
};
LinkListeners& Links() {
  static LinkListeners l;
  return l;
}
}  // namespace

int DeepLinks::Subscribe(Listener listener) {
  auto& l = Links();
  std::lock_guard lock(l.mutex);
  // Ids start at 1 and are not reused after Unsubscribe.
  l.listeners[++l.next] = std::move(listener);
  return l.next;
}

void DeepLinks::Unsubscribe(int id) {
  auto& l = Links();
  std::lock_guard lock(l.mutex);
  l.listeners.erase(id);
}

void DeepLinks::Deliver(const std::string& url) {
  std::map<int, Listener> copy;
  {
    auto& l = Links();
    std::lock_guard lock(l.mutex);
    // Called from a copy, outside the lock, so a listener may subscribe or unsubscribe without a
    // deadlock. One removed during a delivery can still get that link.
    copy = l.listeners;
  }
  for (auto& [id, fn] : copy) fn(url);
}

}  // namespace kalvora
