/*
 * Ties the link of the command line to the socket of the data folder. HandLinkToRunningProgram
 * tries to send the link there; if that fails and the program starts, LinkDoor listens on the same
 * path. Links received and the start's own link both end in LinkEntry::Post.
 */
#include "app/LinkDoor.h"

#include <filesystem>
#include <system_error>

#include "lobby/invite/LinkEntry.h"
#include "platform/services/DataFolder.h"
#include "platform/services/Log.h"

namespace kalvora::app {

std::string LinkSocketPath(const Options& o) {
  std::error_code ec;
  // Two starts must derive the same socket path, so different spellings of one folder are reduced
  // to one; the weak form also accepts a folder that does not exist yet.
  auto folder = std::filesystem::weakly_canonical(
      std::filesystem::absolute(platform::ResolveDataFolder(o.dataDir), ec), ec);
  std::string error;
  std::string path = platform::LinkHandoff::SocketPath(folder.string(), &error);
  if (path.empty()) platform::Log("Links", "no link socket: " + error);
  return path;
}

bool HandLinkToRunningProgram(const Options& o) {
  if (!o.open || o.openLink.empty()) return false;
  const std::string path = LinkSocketPath(o);
  if (path.empty()) return false;
  std::string error;
  if (!platform::LinkHandoff::Send(path, o.openLink, &error)) return false;
  platform::Log("Links", "the link went to the running program");
  return true;
}

LinkDoor::LinkDoor(engine::Engine& engine, const Options& o) {
  const std::string path = LinkSocketPath(o);
  std::string error;
  if (!path.empty() &&
      !handoff_.Listen(
          path, [&engine](std::string text) { LinkEntry::Post(engine, std::move(text)); }, &error))
    platform::Log("Links", "not listening for links: " + error);
  if (!o.openLink.empty()) LinkEntry::Post(engine, o.openLink);
}

}  // namespace kalvora::app
