# Invitations, sharing and links (paths relative to src/).
list(APPEND KALVORA_GAME_SOURCES
  lobby/invite/InviteFriendManager.cpp
  lobby/invite/InviteLinks.cpp
  lobby/invite/LinkEntry.cpp
  lobby/invite/ShareDialoagManager.cpp
)
# Family tables.
list(APPEND KALVORA_GAME_SOURCES
  lobby/family/FamilyLeaderboard.cpp
  lobby/family/FamilyManager.cpp
  lobby/family/FamilyTutorial.cpp
)
