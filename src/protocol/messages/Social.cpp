/*
 * Reads the answers of the friends and family table requests. Each reader refuses a body that is
 * not an object, then fills its struct field by field, with list elements going through a
 * per-record helper. Lists are cut to a fixed size after reading, which limits what the rest of
 * the program has to hold and show. Only the friends and creation answers carry a status, and
 * their ok() must be asked before the data is used.
 */
#include "protocol/messages/Social.h"

#include "protocol/EventName.h"

namespace kalvora::protocol {

namespace {

// Used as the element reader of List, which passes only objects. Missing fields leave empty texts
// and zeros, so a friend without a UserId still takes a place in the list.
OnlineFriend ReadFriend(const Json& o) {
  OnlineFriend f;
  f.UserId = read::Text(o, "UserId");
  f.Name = read::Text(o, "Name");
  f.SocketId = read::Text(o, "SocketId");
  f.Silver = GetLong(o, "Silver");
  f.Status = GetLong(o, "Status");
  f.ProfileType = GetLong(o, "ProfileType");
  f.Gender = GetLong(o, "Gender");
  f.AvatarIndex = GetLong(o, "AvatarIndex");
  f.FacebookId = read::Text(o, "FacebookId");
  f.ProfileImage = read::Text(o, "ProfileImage");
  return f;
}

FamilyLeaderboardEntry ReadEntry(const Json& o) {
  FamilyLeaderboardEntry e;
  e.Name = read::Text(o, "Name");
  e.Amount = GetLong(o, "Amount");
  e.PlayerId = read::Text(o, "PlayerId");
  e.Status = GetLong(o, "Status");
  e.ProfileType = GetLong(o, "ProfileType");
  e.Gender = GetLong(o, "Gender");
  e.AvatarIndex = GetLong(o, "AvatarIndex");
  e.FacebookId = read::Text(o, "FacebookId");
  e.ProfileImage = read::Text(o, "ProfileImage");
  return e;
}

}  // namespace

// StandardAnswer can't serve here, since it wants Content to be an object and this one is an
// array. The status and message are therefore read by hand.
Read<OnlineFriendsAnswer> ReadOnlineFriendsAnswer(const Json& body) {
  if (!body.is_object())
    return Read<OnlineFriendsAnswer>::Fail(read::NotAnObject(EventName::GETONLINEFRIENDS));
  OnlineFriendsAnswer a;
  a.StatusCode = StatusCode(body);
  a.Message = Message(body);
  if (a.ok()) {
    // Read only on success, so a failure carries an empty list. The whole array is converted first
    // and cut afterwards: 1200 friends become the first 1000, in the order sent.
    a.friends = read::List<OnlineFriend>(body, "Content", ReadFriend);
    // A roll of hundreds of thousands is no friends list; keep it bounded.
    if (a.friends.size() > 1000) a.friends.resize(1000);
  }
  return Read<OnlineFriendsAnswer>::Ok(std::move(a));
}

FamilyTableRecord ReadFamilyTableRecord(const Json& o) {
  FamilyTableRecord r;
  r.RoomId = read::Text(o, "RoomId");
  r.CreaterId = read::Text(o, "CreaterId");
  r.RoomName = read::Text(o, "RoomName");
  // The fallback equals the default in the struct, so a record sent without a type matches one
  // built in the client.
  r.RoomType = GetLong(o, "RoomType", 6);
  r.BootAmount = GetLong(o, "BootAmount");
  r.Created = read::Text(o, "Created");
  r.Expire = read::Text(o, "Expire");
  // The same two fields are read twice: once as text to keep what the server sent, once as a time
  // that can be compared. An unreadable date loses only the second form.
  r.created = ReadDateTime(o, "Created");
  r.expire = ReadDateTime(o, "Expire");
  r.Name = read::Text(o, "Name");
  r.ProfileType = GetLong(o, "ProfileType");
  r.Gender = GetLong(o, "Gender");
  r.AvatarIndex = GetLong(o, "AvatarIndex");
  r.FacebookId = read::Text(o, "FacebookId");
  r.ProfileImage = read::Text(o, "ProfileImage");
  r.TotalPlayer = GetLong(o, "TotalPlayer");
  r.IsExpire = GetLong(o, "IsExpire");
  return r;
}

// There is no status in this answer, so a body with neither list reads successfully as two empty
// ones.
Read<FamilyTablesAnswer> ReadFamilyTablesAnswer(const Json& body) {
  if (!body.is_object())
    return Read<FamilyTablesAnswer>::Fail(read::NotAnObject(EventName::GET_FAMILY_TABLE));
  FamilyTablesAnswer a;
  a.TableOption = read::List<FamilyTableOption>(body, "TableOption", [](const Json& o) {
    return FamilyTableOption{GetLong(o, "TableValidity"), GetLong(o, "PriceDiamond")};
  });
  a.FamilyTabels = read::List<FamilyTableRecord>(body, "FamilyTabels", ReadFamilyTableRecord);
  if (a.TableOption.size() > 100) a.TableOption.resize(100);
  if (a.FamilyTabels.size() > 500) a.FamilyTabels.resize(500);
  return Read<FamilyTablesAnswer>::Ok(std::move(a));
}

// The fields are read whatever the status is, so a failed creation can carry zero balances. Check
// ok() before using them; it also demands a RoomId, so status 200 with an empty id does not count
// as created.
Read<CreateFamilyAnswer> ReadCreateFamilyAnswer(const Json& body) {
  if (!body.is_object())
    return Read<CreateFamilyAnswer>::Fail(read::NotAnObject(EventName::CREATE_FAMILY_TABLE));
  CreateFamilyAnswer a;
  a.StatusCode = StatusCode(body);
  a.Message = Message(body);
  a.RoomId = read::Text(body, "RoomId");
  a.Created = read::Text(body, "Created");
  a.Expire = read::Text(body, "Expire");
  a.Silver = GetLong(body, "Silver");
  a.Diamonds = GetLong(body, "Diamonds");
  return Read<CreateFamilyAnswer>::Ok(std::move(a));
}

Read<FamilyLeaderboardAnswer> ReadFamilyLeaderboardAnswer(const Json& body) {
  if (!body.is_object())
    return Read<FamilyLeaderboardAnswer>::Fail(
        read::NotAnObject(EventName::GET_FAMILY_LEADERBOARD));
  FamilyLeaderboardAnswer a;
  a.Leaderboard = read::List<FamilyLeaderboardEntry>(body, "Leaderboard", ReadEntry);
  // Cutting the tail keeps the leading entries, because List preserves the order sent and nothing
  // is sorted here.
  if (a.Leaderboard.size() > 500) a.Leaderboard.resize(500);
  return Read<FamilyLeaderboardAnswer>::Ok(std::move(a));
}

}  // namespace kalvora::protocol
