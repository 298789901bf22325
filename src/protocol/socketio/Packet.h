// The two protocol layers spoken over the WebSocket, as pure text functions:
// Engine.IO 4 (one packet per WebSocket text frame: a type digit, then data)
// and Socket.IO 5 inside its message packets ("4" + type digit, optional
// attachment count, namespace and acknowledgement id, then a JSON value).
//
// Everything here parses text from the server and is written to refuse
// anything malformed without throwing; the caller drops what comes back
// empty and logs the reason given in `error`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Json.h"

namespace kalvora::protocol::socketio {

enum class EnginePacketType : char {
  Open = '0',
  Close = '1',
  Ping = '2',
  Pong = '3',
  Message = '4',
  Upgrade = '5',
  Noop = '6',
};

// Type and data of one Engine.IO text frame; none for an empty frame or an
// unknown type digit.
struct EnginePacket {
  EnginePacketType type;
  std::string_view data;  // a view into the frame
};
std::optional<EnginePacket> ParseEnginePacket(std::string_view frame);

// The handshake of the open packet. Times are milliseconds.
struct OpenInfo {
  std::string sid;
  std::int64_t pingInterval = 0;
  std::int64_t pingTimeout = 0;
  std::int64_t maxPayload = 0;
};
// The data of an open packet (after the "0"); none unless it is an object
// with a string sid and positive integer pingInterval, pingTimeout and
// maxPayload.
std::optional<OpenInfo> ParseOpenInfo(std::string_view data, std::string& error);

enum class SocketPacketType : int {
  Connect = 0,
  Disconnect = 1,
  Event = 2,
  Ack = 3,
  ConnectError = 4,
  BinaryEvent = 5,
  BinaryAck = 6,
};

// Acknowledgement ids are 32-bit on this side; the server echoes them back
// as it got them. Anything wider in a packet from the server is refused.
using AckId = std::uint32_t;

struct SocketPacket {
  SocketPacketType type = SocketPacketType::Event;
  std::string nsp = "/";
  std::optional<std::uint64_t> id;
  std::size_t attachments = 0;  // binary frames that follow (types 5 and 6)
  std::optional<Json> data;     // absent when the packet carries none
  std::string_view rawData;     // its text, a view into the parsed text
};

// Binary packets announce their attachments; more than this is refused as a
// protocol fault (the frames that follow could not be told apart otherwise).
inline constexpr std::size_t kMaxAttachments = 256;

// The data of an Engine.IO message packet (after the "4"). Binary packets
// are parsed as far as their header so the caller can skip the attachments;
// their data is left out. Without parseData only the header is read and
// rawData says where the JSON text is (for a parse on another thread).
std::optional<SocketPacket> ParseSocketPacket(std::string_view data, std::string& error,
                                              bool parseData = true);

// An event's name and its arguments (the array after the name), from the
// data of an EVENT packet: an array whose first element is a string.
struct EventData {
  std::string name;
  Json args = Json::array();
};
std::optional<EventData> SplitEvent(Json&& data, std::string& error);

// The JSON text of an EVENT packet read into `message`, reusing what it holds
// (ParseJsonInto): true when it is an array starting with the event's name.
bool ReadEvent(std::string_view text, Json& message, std::string& error);
// The JSON text of an ACK packet read into `args`, the same way; none is an
// empty array. False when it is not an array: `args` is then empty too.
bool ReadAckArgs(std::string_view text, Json& args);

// The JSON text ["event",data], built where the emit is made so the I/O
// thread only prefixes it.
std::string EventPayload(std::string_view event, const Json& data);

// The Engine.IO frame of an EVENT, with an acknowledgement id when given:
// "42" [id] payload.
std::string EventFrame(std::string_view payload, std::optional<AckId> id);
// Its size in bytes without building it, to check against maxPayload.
std::size_t EventFrameSize(std::size_t payloadSize, std::optional<AckId> id);

// Socket.IO event names the protocol reserves; the server closes a link that
// emits one.
bool IsReservedEventName(std::string_view name);

}  // namespace kalvora::protocol::socketio
