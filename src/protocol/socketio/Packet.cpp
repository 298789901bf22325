/*
 * Turns the text of frames into packet structures and builds the text of outgoing events. A
 * received frame goes through ParseEnginePacket(), and the data of a message packet then through
 * ParseSocketPacket(), which leaves the JSON for SplitEvent(), ReadEvent() or ReadAckArgs(). On
 * the way out, EventPayload() makes the JSON array and EventFrame() puts the prefix and id before
 * it. The functions share no state, but the parsed packets hold views into the caller's text,
 * which must outlive them.
 */
#include "protocol/socketio/Packet.h"

#include <array>
#include <charconv>

namespace kalvora::protocol::socketio {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A positive integer that fits in 53 bits (the server's numbers are doubles).
std::optional<std::int64_t> PositiveInteger(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  // An unsigned value of 2^63 or more turns negative in the conversion and is then refused by v >
  // 0.
  if (it->is_number_unsigned() || it->is_number_integer()) {
    auto v = it->get<std::int64_t>();
    if (v > 0 && v < (std::int64_t{1} << 53)) return v;
    return std::nullopt;
  }
  if (it->is_number_float()) {
    double d = it->get<double>();
    // The range test comes first because casting a double outside the int64 range is undefined; a
    // NaN fails it as well. 25000.0 passes, while 25000.5 does not survive the round trip through
    // an integer.
    if (d >= 1 && d < 9007199254740992.0 &&
        d == static_cast<double>(static_cast<std::int64_t>(d))) {
      return static_cast<std::int64_t>(d);
    }
  }
  return std::nullopt;
}

std::size_t DecimalDigits(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

}  // namespace

std::optional<EnginePacket> ParseEnginePacket(std::string_view frame) {
  if (frame.empty()) return std::nullopt;
  char t = frame.front();
  if (t < '0' || t > '6') return std::nullopt;
  return EnginePacket{static_cast<EnginePacketType>(t), frame.substr(1)};
}

std::optional<OpenInfo> ParseOpenInfo(std::string_view data, std::string& error) {
  auto json = ParseJson(data);
  if (!json || !json->is_object()) {
    error = "open packet is not a JSON object";
    return std::nullopt;
  }
  OpenInfo info;
  auto sid = json->find("sid");
  if (sid == json->end() || !sid->is_string() || sid->get_ref<const std::string&>().empty()) {
    error = "open packet without a sid";
    return std::nullopt;
  }
  info.sid = sid->get<std::string>();
  auto interval = PositiveInteger(*json, "pingInterval");
  auto timeout = PositiveInteger(*json, "pingTimeout");
  auto maxPayload = PositiveInteger(*json, "maxPayload");
  if (!interval || !timeout || !maxPayload) {
    error = "open packet without positive pingInterval, pingTimeout and maxPayload";
    return std::nullopt;
  }
  info.pingInterval = *interval;
  info.pingTimeout = *timeout;
  info.maxPayload = *maxPayload;
  return info;
}

std::optional<SocketPacket> ParseSocketPacket(std::string_view data, std::string& error,
                                              bool parseData) {
  if (data.empty() || data.front() < '0' || data.front() > '6') {
    error = "unknown packet type";
    return std::nullopt;
  }
  SocketPacket packet;
  packet.type = static_cast<SocketPacketType>(data.front() - '0');
  std::size_t i = 1;
  const bool binary =
      packet.type == SocketPacketType::BinaryEvent || packet.type == SocketPacketType::BinaryAck;
  if (binary) {
    std::size_t start = i;
    while (i < data.size() && IsDigit(data[i])) ++i;
    // At most four digits are taken, so the count cannot overflow: 51-[...] announces one
    // attachment, while 5[...] has no count and is refused.
    if (i == start || i >= data.size() || data[i] != '-' || i - start > 4) {
      error = "binary packet without an attachment count";
      return std::nullopt;
    }
    std::size_t count = 0;
    std::from_chars(data.data() + start, data.data() + i, count);
    if (count > kMaxAttachments) {
      error = "binary packet with too many attachments";
      return std::nullopt;
    }
    packet.attachments = count;
    ++i;  // '-'
  }
  if (i < data.size() && data[i] == '/') {
    std::size_t comma = data.find(',', i);
    if (comma == std::string_view::npos) {
      // A namespace with nothing after it ends the packet.
      packet.nsp = std::string(data.substr(i));
      i = data.size();
    } else {
      packet.nsp = std::string(data.substr(i, comma - i));
      i = comma + 1;
    }
  }
  {
    std::size_t start = i;
    while (i < data.size() && IsDigit(data[i])) ++i;
    if (i > start) {
      // Any id this side sends fits in 32 bits; a longer one is not ours.
      if (i - start > 19) {
        error = "acknowledgement id out of range";
        return std::nullopt;
      }
      // Nineteen digits make at most 10^19 - 1, which is below 2^64, so from_chars cannot
      // overflow. In 213["a"] the type is 2 and the id 13.
      std::uint64_t id = 0;
      std::from_chars(data.data() + start, data.data() + i, id);
      packet.id = id;
    }
  }
  if (binary) return packet;  // its data holds placeholders only; it is dropped
  packet.rawData = data.substr(i);
  if (parseData && i < data.size()) {
    auto json = ParseJson(data.substr(i));
    if (!json) {
      error = "packet data is not JSON";
      return std::nullopt;
    }
    packet.data = std::move(*json);
  }
  return packet;
}

std::optional<EventData> SplitEvent(Json&& data, std::string& error) {
  if (!data.is_array() || data.empty() || !data.front().is_string()) {
    error = "event data is not an array starting with a name";
    return std::nullopt;
  }
  EventData event;
  // The name is moved out before erase() shifts the arguments down: ["chat",1] becomes the name
  // chat and the args [1].
  event.name = std::move(data.front().get_ref<std::string&>());
  data.erase(data.begin());
  event.args = std::move(data);
  return event;
}

bool ReadEvent(std::string_view text, Json& message, std::string& error) {
  if (!ParseJsonInto(text, message)) {
    error = "event data is not JSON";
    return false;
  }
  if (!message.is_array() || message.empty() || !message.front().is_string()) {
    error = "event data is not an array starting with a name";
    return false;
  }
  return true;
}

bool ReadAckArgs(std::string_view text, Json& args) {
  // An empty text falls through to the return below and counts as success, while {} or broken JSON
  // gives an empty array and false.
  if (!text.empty() && ParseJsonInto(text, args) && args.is_array()) return true;
  args = Json::array();
  return text.empty();
}

std::string EventPayload(std::string_view event, const Json& data) {
  // Written by hand around the dumped argument so the argument is printed
  // once, straight into the frame text.
  std::string name = DumpJson(Json(std::string(event)));
  std::string arg = DumpJson(data);
  std::string out;
  // The 3 extra bytes are the two brackets and the comma. The name went through DumpJson() too, so
  // quotes in it are escaped.
  out.reserve(name.size() + arg.size() + 3);
  out += '[';
  out += name;
  out += ',';
  out += arg;
  out += ']';
  return out;
}

std::string EventFrame(std::string_view payload, std::optional<AckId> id) {
  std::string out;
  out.reserve(EventFrameSize(payload.size(), id));
  out += "42";
  if (id) {
    // A 32-bit id has at most 10 digits, so 16 are enough and the result of to_chars needs no
    // check.
    std::array<char, 16> digits{};
    auto r = std::to_chars(digits.data(), digits.data() + digits.size(), *id);
    out.append(digits.data(), r.ptr);
  }
  out += payload;
  return out;
}

std::size_t EventFrameSize(std::size_t payloadSize, std::optional<AckId> id) {
  // The 2 is for the "42" prefix. Id 17 with the payload ["a",1] gives 2 + 2 + 7 = 11 bytes; this
  // has to match what EventFrame() writes.
  return 2 + (id ? DecimalDigits(*id) : 0) + payloadSize;
}

bool IsReservedEventName(std::string_view name) {
  static constexpr std::string_view kReserved[] = {
      "connect", "connect_error", "disconnect", "disconnecting", "newListener", "removeListener"};
  // The comparison is exact, so "Connect" does not count as reserved.
  for (auto r : kReserved)
    if (r == name) return true;
  return false;
}

}  // namespace kalvora::protocol::socketio
