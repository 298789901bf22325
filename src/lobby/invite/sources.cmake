# Invitations, sharing and links (paths relative to src/).
list(APPEND KALVORA_GAME_SOURCES
  lobby/invite/InviteFriendManager.cpp
  lobby/invite/InviteLinks.cpp
  lobby/invite/LinkEntry.cpp
  lobby/invite/ShareDialoagManager.cpp
)
