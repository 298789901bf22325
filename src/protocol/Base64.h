// Standard Base64 (RFC 4648 alphabet, "=" fill), as both servers write it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvora::protocol {

std::string Base64Encode(std::string_view bytes);

// White space (space, tab, CR, LF) anywhere is skipped, as the servers'
// decoders do; anything else outside the alphabet, a length that is not a
// multiple of four, or fill that is not at the very end gives none.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace kalvora::protocol
