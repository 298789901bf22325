// What players do around the round: chat messages reaching the sender's
// seat and the chat log, gifts bought by one seat for others, the gifts a
// seat already holds when the table opens or a player arrives, a player's
// profile with its private message and report, and the invitation of a
// computer-played opponent. The services (ChatManager, GiftManager,
// ProfilePopup) do the work; the table finds the seats for them.
#include <span>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/GeneralFunction.h"
#include "protocol/EventName.h"
#include "protocol/Requests.h"
#include "protocol/messages/Wallet.h"
#include "table/ChatManager.h"
#include "table/GameScene.h"
#include "table/GiftManager.h"
#include "table/PlayerController.h"
#include "table/ProfilePopup.h"

namespace kalvora {

namespace ev = protocol::EventName;

namespace {
constexpr float kReportToastSeconds = 2.5f;
}

void GameScene::SetSocialEvents() {
  RequestChannel channel = Channel();
  if (!channel) return;
  handlers_.emplace_back(ev::ONCHATMESSAGERECEIVE,
                         channel.Listen(
                             ev::ONCHATMESSAGERECEIVE, *this, protocol::ReadChatMessage,
                             [this](const protocol::ChatMessage& m) { OnChatMessage(m); },
                             "Server OnChatMessage : ", true));
  handlers_.emplace_back(ev::ON_GIFT_UPDATE,
                         channel.Listen(
                             ev::ON_GIFT_UPDATE, *this, protocol::ReadGiftUpdate,
                             [this](const protocol::GiftUpdate& m) { OnGiftUpdate(m); },
                             "Server ON_GIFT_UPDATE : ", true));
}

void GameScene::SetupSocial(const protocol::TableSnapshot&) {
  // The prices depend on the table (free on family tables), known only now.
  if (GiftManager::intance) GiftManager::intance->SetupGifts();
  for (PlayerController* seat : players) ShowSeatGift(seat);
}

void GameScene::ShowSeatGift(PlayerController* seat) {
  if (!seat || !GiftManager::intance) return;
  if (!seat->isActive() || seat->PlayerGiftId < 0) {
    seat->ResetGift();
    return;
  }
  GiftManager::intance->setGiftFinalTexture(*seat, static_cast<std::int32_t>(seat->PlayerGiftId));
}

void GameScene::OnChatMessage(const protocol::ChatMessage& message) {
  if (ChatManager::intance)
    ChatManager::intance->OnChatMessage(message, std::span<PlayerController* const>(players));
}

void GameScene::OnGiftUpdate(const protocol::GiftUpdate& update) {
  if (GiftManager::intance)
    GiftManager::intance->OnGiftUpdate(update, std::span<PlayerController* const>(players));
}

void GameScene::ShowPorfilePopup(PlayerController* seat) {
  if (ProfilePopup::intance && seat && seat->isActive()) ProfilePopup::intance->Show(*seat);
}

void GameScene::InviteAIPlayer() {
  Channel().Send(ev::INVITE_BOT,
                 protocol::request::InviteBot(GameManager::UserId.get(), GameManager::RoomId,
                                              GameManager::RoomBootAmount));
}

void GameScene::ReportUser(const std::string& userId, const std::string& reason) {
  Channel().Ask(
      ev::REPORTUSER,
      protocol::request::ReportUser(GameManager::UserId.get(), GameManager::RoomId, reason, userId),
      *this, protocol::ReadReportAnswer, [this](const Reply<protocol::NoContent>& reply) {
        Toast(reply.unreadable() ? std::string("Something went wrong! Please Try again")
                                 : reply.Message,
              kReportToastSeconds);
      });
}

}  // namespace kalvora
