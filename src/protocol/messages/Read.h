// What every reader of a server message gives back, and the small helpers
// readers are written with.
//
// A reader takes the body a handler received (the envelope already opened)
// and returns the message as a plain struct, or a clear error. The rules are
// decided here once, so that no handler looks at raw JSON:
//   - a field that is missing or of the wrong type reads as its default (0,
//     "", empty list, an absent optional), as the servers' own accessors do;
//   - a body that is not an object, and a success whose payload has the wrong
//     shape (an answer whose "Content" is not an object, a table request
//     without a room), is an error: acting on it would report a failure as a
//     success (a lobby with zero balances, a table with no room id).
// Texts go through MyStr (the servers escape some texts once more than JSON
// needs). Readers never throw and never keep a reference into the body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/Json.h"
#include "protocol/Response.h"

namespace kalvora::protocol {

// A message read, or why it could not be.
template <class T>
struct Read {
  std::optional<T> value;
  std::string error;  // empty when value holds the message

  static Read Ok(T message) { return Read{std::move(message), {}}; }
  static Read Fail(std::string why) { return Read{std::nullopt, std::move(why)}; }

  explicit operator bool() const { return value.has_value(); }
  const T& operator*() const { return *value; }
  const T* operator->() const { return &*value; }
};

// The standard response of both servers: {"StatusCode", "Message", "Content"}.
// StatusCode reads 0 when absent and Message "Message Not Found"; Content is
// read only on success (200), so a failure carries the default Content.
template <class C>
struct Answer {
  std::int64_t StatusCode = 0;
  std::string Message;
  C Content{};

  bool ok() const { return StatusCode == kStatusSuccess; }
};

// An answer that carries nothing but its status and message.
struct NoContent {};

namespace read {

// The error for a body that is not an object.
inline std::string NotAnObject(std::string_view message) {
  return std::string(message) + ": the body is not an object";
}

// The field as an integer when it is present and of a number type.
inline std::optional<std::int64_t> OptionalLong(const Json& object, std::string_view key) {
  const Json* field = Field(object, key);
  return field ? AsLong(*field) : std::nullopt;
}

// A text field as handlers show it (MyStr): a string, or the text of a number
// or a boolean (some ids travel as numbers); "" when missing, null, an
// object or an array.
inline std::string Text(const Json& object, std::string_view key) {
  const Json* field = Field(object, key);
  if (!field || field->is_null() || field->is_structured()) return {};
  return MyStr(*field);
}

// The field's text when it is present and a string.
inline std::optional<std::string> OptionalText(const Json& object, std::string_view key) {
  const Json* field = Field(object, key);
  if (!field || !field->is_string()) return std::nullopt;
  return MyStr(*field);
}

// The field when it is an object.
inline std::optional<Json> OptionalObject(const Json& object, std::string_view key) {
  const Json* field = Field(object, key);
  if (!field || !field->is_object()) return std::nullopt;
  return *field;
}

// Every element of the array field read by `item`; an element that is not an
// object is skipped, as is a field that is not an array.
template <class T, class ItemReader>
std::vector<T> List(const Json& object, std::string_view key, ItemReader item) {
  std::vector<T> out;
  const Json* field = Field(object, key);
  if (!field || !field->is_array()) return out;
  out.reserve(field->size());
  for (const Json& element : *field)
    if (element.is_object()) out.push_back(item(element));
  return out;
}

// Every integer of the array field, in order; other elements are skipped.
inline std::vector<std::int64_t> LongList(const Json& object, std::string_view key) {
  std::vector<std::int64_t> out;
  const Json* field = Field(object, key);
  if (!field || !field->is_array()) return out;
  for (const Json& element : *field)
    if (auto v = AsLong(element)) out.push_back(*v);
  return out;
}

// The standard response around a content reader. `content(json, out)` fills
// out from the content object and returns an error text, empty when it read.
// A success whose Content is not an object fails when `contentRequired`.
template <class C, class ContentReader>
Read<Answer<C>> StandardAnswer(std::string_view message, const Json& body, bool contentRequired,
                               ContentReader content) {
  if (!body.is_object()) return Read<Answer<C>>::Fail(NotAnObject(message));
  Answer<C> answer;
  answer.StatusCode = protocol::StatusCode(body);
  answer.Message = protocol::Message(body);
  if (answer.ok()) {
    const Json* c = Field(body, "Content");
    if (!c || !c->is_object()) {
      if (contentRequired)
        return Read<Answer<C>>::Fail(std::string(message) +
                                     ": a success whose Content is not an object");
    } else if (std::string why = content(*c, answer.Content); !why.empty()) {
      return Read<Answer<C>>::Fail(std::string(message) + ": " + why);
    }
  }
  return Read<Answer<C>>::Ok(std::move(answer));
}

}  // namespace read

}  // namespace kalvora::protocol
