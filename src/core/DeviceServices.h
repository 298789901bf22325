// The device services the application controller uses, with their desktop
// providers: network reachability from the kernel's interface list, deep
// links handed in by `kalvora open URL` (or a test), and the screen settings
// that only matter on a phone (kept as state, so they can be checked).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kalvora {

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork
};

class Reachability {
 public:
  // How this machine reaches the internet now: through the interface that
  // carries the default route; a wireless WAN (wwan*) counts as mobile data.
  static NetworkReachability Current();
  // Tests: a fixed answer (nullptr restores the real reading).
  static void Override(std::function<NetworkReachability()> provider);
  // Reads a route table in /proc/net/route form and the names of the
  // interfaces that are mobile-data links; exposed for tests.
  static NetworkReachability FromRouteTable(const std::string& routeTable,
                                            const std::vector<std::string>& mobileInterfaces);
};

class DeepLinks {
 public:
  using Listener = std::function<void(const std::string& url)>;
  static int Subscribe(Listener listener);
  static void Unsubscribe(int id);
  // A link arrived (from the command line of a second instance, or a test).
  static void Deliver(const std::string& url);
};

// What a phone would do with the screen; a desktop only records it.
struct ScreenSettings {
  static inline bool keepAwake = false;
  static inline bool multiTouch = true;
  static inline bool autoRotate = false;
  static inline bool landscapeLeft = false;
  static inline bool landscapeRight = false;
  static inline int appliedCount = 0;
};

}  // namespace kalvora
