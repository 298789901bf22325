// The generated assets are loaded by path at run time, so a missing or broken
// file only shows up as a blank sprite or a silent clip. These checks hold the
// generator to the set the game loads.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// Output folder of the generator. The picture, sound and manifest loaders below resolve their
// relative paths against it. The source assets folder on the next line is read just for the prefab
// documents that say which voice clips must exist.
const fs::path kRoot = KALVORA_GENERATED_ASSETS_DIR;
const fs::path kSourceAssets = KALVORA_SOURCE_ASSETS;

// Spelled as they appear in the file names. Four suits by thirteen ranks give 52 faces, and
// FacePaths() doubles that to 104 for the two card sets.
constexpr const char* kSuits[] = {"Club", "Diamond", "Heart", "Spade"};
constexpr const char* kRanks[] = {"Two",  "Three", "Four", "Five",  "Six",  "Seven", "Eight",
                                  "Nine", "Ten",   "Jack", "Queen", "King", "Ace"};

// The path is relative to kRoot and must match the manifest's "path" value character for
// character, because the two are compared as map keys. The size is exact, in pixels.
struct ImageSpec {
  std::string path;
  int width;
  int height;
};

// For each face the normal and the contrast picture come one after the other, such as
// Cards/Club_Two.png and CardsContrast/Club_Two.png. The card back is not in the list; tests that
// want it add Cards/Close.png themselves.
std::vector<std::string> FacePaths() {
  std::vector<std::string> out;
  for (const char* suit : kSuits) {
    for (const char* rank : kRanks)
      for (const char* set : {"Cards/", "CardsContrast/"})
        out.push_back(std::string(set) + suit + "_" + rank + ".png");
  }
  return out;
}

// The manifest test compares this list in both directions, so a picture added to the generator
// needs an entry here or it is reported as an unexpected file, and an entry without a picture
// fails as well.
std::vector<ImageSpec> ExpectedImages() {
  std::vector<ImageSpec> out;
  for (const auto& face : FacePaths()) out.push_back({face, 240, 336});
  out.push_back({"Cards/Close.png", 240, 336});
  // Drawn at 1.25 times the card's size around it.
  out.push_back({"Cards/JokerFrame.png", 300, 420});
  // Chips count from 1, while the gift, avatar and ad frames further down count from 0.
  for (int i = 1; i <= 6; ++i)
    out.push_back({"Chips/Chip_" + std::to_string(i) + ".png", 128, 128});
  for (const char* icon : {"GoldCoin", "SilverCoin", "Diamond", "Spin"}) {
    out.push_back({std::string("Icons/") + icon + ".png", 96, 96});
  }
  for (const char* colour : {"Green", "Red", "Blue", "Grey", "Facebook", "White", "Black"}) {
    out.push_back({std::string("UI/Button_") + colour + ".png", 320, 110});
  }
  out.push_back({"UI/Panel.png", 800, 560});
  out.push_back({"UI/Popup.png", 1000, 700});
  out.push_back({"UI/Toast.png", 720, 110});
  out.push_back({"UI/Field.png", 600, 90});
  out.push_back({"UI/SeatFrame.png", 220, 220});
  out.push_back({"UI/TurnRing.png", 256, 256});
  out.push_back({"UI/Dealer.png", 96, 96});
  out.push_back({"UI/Crown.png", 160, 120});
  for (const char* badge :
       {"Blind", "Chaal", "Seen", "Pack", "Show", "SShow", "Win", "Accept", "Decline"}) {
    out.push_back({std::string("Badges/") + badge + ".png", 260, 88});
  }
  // Just six of the nine badges above have a small icon; Win, Accept and Decline have none.
  for (const char* icon : {"Blind", "Chaal", "Seen", "Pack", "Show", "SShow"})
    out.push_back({std::string("Badges/") + icon + "_Icon.png", 72, 72});
  out.push_back({"UI/ChatBubble.png", 440, 170});
  out.push_back({"UI/GiftBadge.png", 84, 84});
  out.push_back({"UI/EmptySeat.png", 200, 200});
  // The voice chat's push-to-talk button, its fill ring, the speaker switch
  // and the speaking mark.
  out.push_back({"UI/Voice_PushToTalk.png", 128, 128});
  out.push_back({"UI/Voice_PushToTalkRing.png", 128, 128});
  out.push_back({"UI/Voice_SpeakerOn.png", 96, 96});
  out.push_back({"UI/Voice_SpeakerOff.png", 96, 96});
  out.push_back({"UI/Voice_Speaking.png", 64, 64});
  for (const char* medal : {"Gold", "Silver", "Brown"})
    out.push_back({std::string("Leaderboard/Medal_") + medal + ".png", 96, 96});
  out.push_back({"Leaderboard/Online.png", 32, 32});
  out.push_back({"Leaderboard/Offline.png", 32, 32});
  out.push_back({"News/Offer.png", 800, 400});
  // Each gift: its icon, four frames of its animation, and for two of them
  // the overlay that stays on the receiver's picture.
  for (const std::string gift :
       {"Rose", "Chocolate", "Tea", "Cake", "Teddy", "Perfume", "Ring", "Car", "Heart", "Crown"}) {
    // gift is a std::string so that the literal can be joined to it with +; with a const char*
    // loop variable this would add two pointers and not compile.
    out.push_back({"Gifts/" + gift + "/Icon.png", 128, 128});
    for (int i = 0; i < 4; ++i)
      out.push_back({"Gifts/" + gift + "/Play_" + std::to_string(i) + ".png", 256, 256});
    if (gift == "Heart" || gift == "Crown")
      out.push_back({"Gifts/" + gift + "/Overlay.png", 128, 128});
  }
  for (int n = 1; n <= 6; ++n)
    out.push_back({"Table/Count_" + std::to_string(n) + ".png", 220, 220});
  // "Gender/<g>/<i>": g 1 male, 0 female; i from 0.
  for (int gender = 0; gender <= 1; ++gender) {
    // Five avatars per gender, Gender/0/0.png to Gender/1/4.png. The opacity test repeats these
    // bounds, so change both together.
    for (int i = 0; i < 5; ++i) {
      out.push_back(
          {"Gender/" + std::to_string(gender) + "/" + std::to_string(i) + ".png", 256, 256});
    }
  }
  for (const char* dealer : {"Asha", "Ravi", "Meera"}) {
    for (const char* frame : {"Idle", "Blink", "Talk", "Clap"})
      out.push_back({std::string("Dealer/") + dealer + "_" + frame + ".png", 260, 260});
    out.push_back({std::string("Dealer/") + dealer + "_Face.png", 128, 128});
  }
  out.push_back({"Dealer/Kiss.png", 64, 56});
  for (const char* name : {"Wheel", "Shine"})
    out.push_back({std::string("Spin/") + name + ".png", 720, 720});
  out.push_back({"Spin/Pointer.png", 110, 140});
  out.push_back({"Spin/Light_Off.png", 40, 40});
  // Three brightness files per suit, levels 0 to 2, which makes twelve lit lights beside the
  // single Light_Off picture.
  for (const char* suit : kSuits)
    for (int level = 0; level < 3; ++level)
      out.push_back(
          {std::string("Spin/Light_") + suit + "_" + std::to_string(level) + ".png", 40, 40});
  out.push_back({"Spin/Free.png", 96, 96});
  out.push_back({"Spin/Ad.png", 96, 96});
  out.push_back({"Spin/Win.png", 640, 150});
  // The house video ads: thirty frames each, as the house provider plays them.
  for (const char* ad : {"ThreeAces", "DailyWheel"})
    for (int i = 0; i < 30; ++i)
      out.push_back(
          {std::string("Ads/House/") + ad + "/Frame_" + std::to_string(i) + ".png", 640, 360});
  out.push_back({"Table/Background.png", 1920, 1080});
  out.push_back({"Lobby/Background.png", 1920, 1080});
  return out;
}

// Both bounds are inclusive and are compared with the length worked out from the sample count and
// rate in the file itself, not with anything the manifest claims.
struct SoundSpec {
  std::string path;
  double minSeconds;
  double maxSeconds;
};

// The music is looked up by its exact path in two tests: one leaves it out of the quiet start and
// end check, the other loads it for the loop check. Renaming it here means renaming it there.
const SoundSpec kSounds[] = {
    {"Sounds/Click.wav", 0.02, 0.5},    {"Sounds/Chip.wav", 0.05, 1.0},
    {"Sounds/Deal.wav", 0.05, 1.0},     {"Sounds/Shuffle.wav", 0.5, 3.0},
    {"Sounds/CardSeen.wav", 0.05, 1.0}, {"Sounds/Pack.wav", 0.1, 1.5},
    {"Sounds/Turn.wav", 0.2, 2.0},      {"Sounds/Tick.wav", 0.2, 1.0},
    {"Sounds/Win.wav", 0.5, 3.0},       {"Sounds/BGMusic.wav", 10.0, 20.0},
    {"Sounds/Count.wav", 0.2, 1.0},     {"Sounds/CountLast.wav", 0.3, 1.0},
    {"Sounds/FullPot.wav", 1.0, 3.0},   {"Sounds/SpinWheel.wav", 0.3, 1.0},
};

// ---- pictures ----

struct Rgba {
  std::uint8_t r, g, b, a;
};

// Pixels are stored row by row from the top, four bytes each in the order r, g, b, a, with no
// padding between rows. At() does no bounds check, so callers must stay within width and height.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  Rgba At(int x, int y) const {
    // In a 240 pixel wide card, At(4, 168) starts at byte (168 * 240 + 4) * 4 = 161296. The cast
    // comes first so that the whole offset is computed in size_t.
    const auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Gives nullopt when the file is missing, does not decode or cannot be converted. Both surfaces
// are freed before returning, so the caller owns nothing but the copied pixels.
std::optional<Image> LoadPng(const std::string& relative) {
  SDL_Surface* loaded = IMG_Load((kRoot / relative).string().c_str());
  if (!loaded) return std::nullopt;
  // PNGs may load as palette, RGB or RGBA surfaces. Converting to one format fixes the byte order
  // that At() relies on, and a picture without transparency comes out with alpha 255.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  // Released before the result of the conversion is checked, so the failure path does not leak it.
  SDL_FreeSurface(loaded);
  if (!rgba) return std::nullopt;
  Image image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  for (int y = 0; y < rgba->h; ++y) {
    // SDL's pitch can be larger than width times four, so rows are copied one at a time without
    // their padding. Otherwise At() would read shifted pixels, and comparing whole buffers would
    // compare padding too.
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
    std::copy(row, row + rgba->w * 4,
              image.rgba.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
  }
  SDL_FreeSurface(rgba);
  return image;
}

// ---- sounds ----

struct Wav {
  // The raw format tag of the "fmt " chunk; 1 means uncompressed PCM, which is what the sound
  // tests ask for.
  int format = 0;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  // Decoded as signed 16-bit values whatever bits says, and left interleaved. The count therefore
  // equals the number of frames only for mono files, which is why the tests check channels and
  // bits as well.
  std::vector<std::int16_t> samples;
};

// Reads four bytes, lowest first: 44 AC 00 00 (hex) gives 44100. The top byte is widened to
// unsigned before the shift, as a value of 0x80 or more would not fit a signed int. The caller
// must make sure that at + 4 is within the buffer.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Same order and same precondition for two bytes. LoadWav() casts the result to a signed type for
// samples, so FF FF becomes 65535 here and -1 there.
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Walks the RIFF chunks; nullopt for anything that is not a well-formed WAV.
std::optional<Wav> LoadWav(const std::string& relative) {
  // A file that cannot be opened leaves the buffer empty, and the length test below turns that
  // into nullopt.
  std::ifstream in(kRoot / relative, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  // The length is tested first so that the slices and Le32() stay inside the buffer. The RIFF size
  // leaves out its own first eight bytes: a 144 byte file must say 136. A file cut short or with
  // extra bytes at the end is refused here.
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE" || Le32(b, 4) + 8 != b.size()) {
    return std::nullopt;
  }
  Wav wav;
  bool haveFormat = false;
  bool haveData = false;
  // Chunks are accepted in any order and unknown ones are skipped. Fewer than eight bytes left
  // cannot hold a chunk header and end the walk.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at),
                         b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
    const std::uint32_t size = Le32(b, at + 4);
    const std::size_t body = at + 8;
    // A chunk that claims more bytes than the file has would send the reads below past the end of
    // the buffer.
    if (body + size > b.size()) return std::nullopt;
    // Fields sit at fixed offsets in the chunk: tag 0, channels 2, rate 4, bits 14. The byte rate
    // and block size in between are not read. A chunk too short for them is passed over like an
    // unknown one and does not set haveFormat.
    if (id == "fmt " && size >= 16) {
      wav.format = Le16(b, body);
      wav.channels = Le16(b, body + 2);
      wav.rate = static_cast<int>(Le32(b, body + 4));
      wav.bits = Le16(b, body + 14);
      haveFormat = true;
    } else if (id == "data") {
      // An odd byte count cannot be whole 16-bit samples, and the loop below would read one byte
      // beyond the chunk.
      if (size % 2 != 0) return std::nullopt;
      for (std::size_t i = 0; i < size; i += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(Le16(b, body + i)));
      }
      haveData = true;
    }
    // RIFF pads chunks to an even length without counting the pad byte, so a chunk of 5 bytes is
    // followed by the next one 6 bytes after its body starts. Without this the walk would read the
    // next header one byte off.
    at = body + size + (size & 1);
  }
  // An empty data chunk still counts as present, so a returned Wav can have no samples; callers
  // that divide by the count or index from the end check it first or rely on a length check.
  if (!haveFormat || !haveData) return std::nullopt;
  return wav;
}

// Largest absolute sample in the half-open range from..to, on a scale where -32768 is 1.0. A limit
// of 0.98 thus allows values up to 32112. An empty range gives 0.
double Peak(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int peak = 0;
  for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  return peak / 32768.0;
}

// Average loudness on the same scale as Peak(). The range must not be empty, since its length is
// the divisor. The sum is a double because one square can reach 2^30 and two of those already
// overflow an int.
double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from)) / 32768.0;
}

// ---- manifest ----

nlohmann::json Manifest() {
  // With exceptions off, a missing or malformed manifest parses to a discarded value, for which
  // is_object() is false. Callers test that instead of catching.
  std::ifstream in(kRoot / "manifest.json");
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// Records with the same path collapse into one, the last winning, and the manifest test finds such
// repeats by comparing this map's size with the list's. An unreadable manifest gives an empty map.
std::map<std::string, nlohmann::json> ManifestByPath() {
  std::map<std::string, nlohmann::json> out;
  const auto manifest = Manifest();
  if (!manifest.is_object() || !manifest.contains("files")) return out;
  for (const auto& record : manifest["files"]) out[record.value("path", "")] = record;
  return out;
}

// The spoken lines: one clip per remark of every remark language of the
// dealer service, where the dealer looks it up, and the recordings the
// chat's voice quick messages name.
std::vector<std::string> VoicePaths() {
  // The expected clips follow from the prefabs, so a remark added there asks for a new recording
  // without a change here. An unreadable prefab ends the function with the paths gathered so far,
  // which the minimum count in the spoken line test is there to notice.
  std::ifstream in(kSourceAssets / "prefabs" / "DealerService.json");
  const auto service = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> out;
  if (!service.is_object()) return out;
  for (const auto& c : service.value("components", nlohmann::json::array())) {
    if (c.value("type", "") != "DealerManager") continue;
    for (const auto& language : c.value("dealerLanguages", nlohmann::json::array())) {
      // Kept in a named variable because items() refers to the object it is called on; a temporary
      // would be gone before the loop body ran.
      const auto remarks = language.value("remarks", nlohmann::json::object());
      for (const auto& [list, texts] : remarks.items())
        for (std::size_t i = 0; i < texts.size(); ++i)
          out.push_back("Dealer/Voice/" + language.value("code", "") + "/" + list + "_" +
                        std::to_string(i) + ".wav");
    }
  }
  // The chat's voice quick messages, each in two voices.
  std::ifstream chatFile(kSourceAssets / "prefabs" / "ChatPopup.json");
  const auto chat = nlohmann::json::parse(chatFile, nullptr, false);
  if (!chat.is_object()) return out;
  for (const auto& c : chat.value("components", nlohmann::json::array())) {
    if (c.value("type", "") != "ChatManager") continue;
    // The two paths are optional, and an empty one asks for no clip. They are stored without an
    // extension, so it is added here.
    for (const auto& item : c.value("voicePDMList", nlohmann::json::array()))
      for (const char* key : {"femaleAudioPath", "maleAudioPath"})
        if (!item.value(key, "").empty()) out.push_back(item.value(key, "") + ".wav");
  }
  // The family tutorial's steps and its board, in each of its languages.
  std::ifstream familyFile(kSourceAssets / "prefabs" / "FamilyPopup.json");
  const auto family = nlohmann::json::parse(familyFile, nullptr, false);
  if (!family.is_object()) return out;
  for (const auto& c : family.value("components", nlohmann::json::array())) {
    if (c.value("type", "") != "FamilyTutorial") continue;
    // Clips are the product of languages and pages. Just the number of step messages matters, not
    // their text: three messages give Step0, Step1, Step2 and Board, four clips for each language
    // code.
    const auto codes = c.value("languageCodes", nlohmann::json::array());
    std::vector<std::string> pages;
    for (std::size_t i = 0; i < c.value("stepMessages", nlohmann::json::array()).size(); ++i)
      pages.push_back("Step" + std::to_string(i));
    pages.push_back("Board");
    for (const auto& code : codes)
      for (const auto& page : pages)
        out.push_back("Family/Voice/" + code.get<std::string>() + "/" + page + ".wav");
  }
  return out;
}

// ---- tests ----

TEST(GeneratedAssetsTest, ManifestListsExactlyTheExpectedFilesWithTheirSizes) {
  // Works in two passes: first each expected file must have a record, collecting the expected
  // paths on the way, then each record must be expected and match the file on disk.
  const auto manifest = Manifest();
  ASSERT_TRUE(manifest.is_object()) << "no readable manifest in " << kRoot;
  const auto byPath = ManifestByPath();
  std::set<std::string> expected;
  for (const auto& image : ExpectedImages()) {
    expected.insert(image.path);
    // Must stop the test on failure, because at() on the next line throws for an absent path.
    ASSERT_TRUE(byPath.count(image.path)) << image.path;
    const auto& record = byPath.at(image.path);
    EXPECT_EQ(record.value("format", ""), "png") << image.path;
    EXPECT_EQ(record.value("width", 0), image.width) << image.path;
    EXPECT_EQ(record.value("height", 0), image.height) << image.path;
  }
  for (const auto& sound : kSounds) {
    expected.insert(sound.path);
    ASSERT_TRUE(byPath.count(sound.path)) << sound.path;
    EXPECT_EQ(byPath.at(sound.path).value("format", ""), "wav") << sound.path;
  }
  for (const auto& voice : VoicePaths()) {
    expected.insert(voice);
    ASSERT_TRUE(byPath.count(voice)) << voice;
    EXPECT_EQ(byPath.at(voice).value("kind", ""), "speech") << voice;
  }
  // Three records of which two share a path leave two entries in the map, and 2 against 3 fails
  // here.
  EXPECT_EQ(byPath.size(), manifest["files"].size()) << "a path is listed twice";
  for (const auto& [path, record] : byPath) {
    EXPECT_TRUE(expected.count(path)) << "unexpected file " << path;
    EXPECT_FALSE(record.value("kind", "").empty()) << path;
    std::error_code error;
    // The overload with an error code does not throw, so a missing file becomes a failure that
    // names its path.
    const auto size = fs::file_size(kRoot / path, error);
    ASSERT_FALSE(error) << path << " is listed but missing";
    EXPECT_EQ(record.value("bytes", std::uintmax_t{0}), size) << path;
  }
}

// The manifest test trusts the recorded width and height; this one decodes the pictures and
// measures them.
TEST(GeneratedAssetsTest, EveryPictureDecodesAtItsSize) {
  for (const auto& expected : ExpectedImages()) {
    const auto image = LoadPng(expected.path);
    ASSERT_TRUE(image) << expected.path << ": " << IMG_GetError();
    EXPECT_EQ(image->width, expected.width) << expected.path;
    EXPECT_EQ(image->height, expected.height) << expected.path;
  }
}

TEST(GeneratedAssetsTest, CardsHaveRoundedCornersAndOpaqueFaces) {
  auto paths = FacePaths();
  paths.push_back("Cards/Close.png");
  for (const auto& path : paths) {
    const auto card = LoadPng(path);
    ASSERT_TRUE(card) << path;
    // The last pixels of a 240 by 336 card are at 239 and 335. The first pair names the type and
    // the other braces take it from there.
    for (const auto& [x, y] : {std::pair{0, 0}, {239, 0}, {0, 335}, {239, 335}}) {
      EXPECT_EQ(card->At(x, y).a, 0) << path << " corner " << x << "," << y;
    }
    // The centre, two points 4 pixels in from the top and left edges, and one low on the left
    // side: transparency has to stay in the rounded corners.
    for (const auto& [x, y] : {std::pair{120, 168}, {120, 4}, {4, 168}, {60, 300}}) {
      EXPECT_EQ(card->At(x, y).a, 255) << path << " at " << x << "," << y;
    }
  }
}

// Looks at the Cards set alone; the CardsContrast faces are not held to these colours.
TEST(GeneratedAssetsTest, CornerIndicesAreRedForRedSuitsAndDarkForBlackSuits) {
  for (const char* suit : kSuits) {
    const bool red = std::string(suit) == "Heart" || std::string(suit) == "Diamond";
    for (const char* rank : kRanks) {
      const std::string path = std::string("Cards/") + suit + "_" + rank + ".png";
      const auto card = LoadPng(path);
      ASSERT_TRUE(card) << path;
      // The top-left index and its upside-down copy bottom-right.
      for (const auto& [x0, y0] : {std::pair{6, 14}, {240 - 44, 336 - 84}}) {
        // The boxes are 38 by 70 pixels and mirror each other under a half turn: x 6..43 becomes
        // 239 - x = 196..233, and y 14..83 becomes 335 - y = 252..321. Moving one box means moving
        // the other.
        int redPixels = 0;
        int darkPixels = 0;
        for (int y = y0; y < y0 + 70; ++y) {
          for (int x = x0; x < x0 + 38; ++x) {
            const Rgba p = card->At(x, y);
            // Mostly transparent pixels are left out, as their colour hardly shows.
            if (p.a < 200) continue;
            // The two tests leave a gap between them. A blended edge pixel such as 120, 60, 60
            // counts as neither, so smoothing around a symbol does not break the demand for zero
            // pixels of the wrong colour.
            if (p.r > 150 && p.g < 90 && p.b < 100) ++redPixels;
            if (p.r < 80 && p.g < 80 && p.b < 80) ++darkPixels;
          }
        }
        EXPECT_GT(red ? redPixels : darkPixels, 150) << path << " index at " << x0 << "," << y0;
        EXPECT_EQ(red ? darkPixels : redPixels, 0) << path << " index at " << x0 << "," << y0;
      }
    }
  }
}

TEST(GeneratedAssetsTest, EveryCardLooksDifferent) {
  auto paths = FacePaths();
  paths.push_back("Cards/Close.png");
  // Holds whole pixel buffers, about 320 KB for each of the 105 cards. Insertion reports false for
  // a buffer already there, so a contrast face identical to its normal one fails too.
  std::set<std::vector<std::uint8_t>> seen;
  for (const auto& path : paths) {
    const auto card = LoadPng(path);
    ASSERT_TRUE(card) << path;
    EXPECT_TRUE(seen.insert(card->rgba).second) << path << " repeats another card";
  }
}

TEST(GeneratedAssetsTest, FramesAndRingsAreOpenInTheMiddle) {
  struct Case {
    const char* path;
    int openX, openY;  // must be see-through
    int edgeX, edgeY;  // must be drawn
  };
  // The joker frame is 300 wide around a 240 wide card, so the card's left edge lies at 150 - 120
  // = 30 and the tested point, 7 pixels outside it, at x = 23. The two rings are tested near the
  // top of their band.
  const Case cases[] = {
      {"Cards/JokerFrame.png", 150, 210, 150 - 120 - 7, 210},
      {"UI/TurnRing.png", 128, 128, 128, 10},
      {"UI/SeatFrame.png", 110, 110, 110, 12},
  };
  for (const auto& c : cases) {
    const auto image = LoadPng(c.path);
    ASSERT_TRUE(image) << c.path;
    EXPECT_EQ(image->At(c.openX, c.openY).a, 0) << c.path;
    EXPECT_GT(image->At(c.edgeX, c.edgeY).a, 200) << c.path;
  }
}

TEST(GeneratedAssetsTest, SeatFrameHidesTheCornersOfASquarePicture) {
  // Seats draw square pictures (avatars, photos) 192 px wide under the
  // 220 px frame, without a mask: the picture's corners must fall on the band.
  const auto frame = LoadPng("UI/SeatFrame.png");
  ASSERT_TRUE(frame);
  // With 14 pixels of margin the picture covers 14 to 205, which is 192 pixels. The fifth point
  // below, at 24,24, checks that the band also reaches a little inward along the diagonal.
  const int lo = (220 - 192) / 2;
  const int hi = 220 - lo - 1;
  for (const auto& [x, y] : {std::pair{lo, lo}, {hi, lo}, {lo, hi}, {hi, hi}, {lo + 10, lo + 10}}) {
    EXPECT_EQ(frame->At(x, y).a, 255) << x << "," << y;
  }
}

TEST(GeneratedAssetsTest, BackgroundsAndAvatarsAreOpaque) {
  std::vector<std::string> paths = {"Table/Background.png", "Lobby/Background.png"};
  for (int gender = 0; gender <= 1; ++gender) {
    for (int i = 0; i < 5; ++i)
      paths.push_back("Gender/" + std::to_string(gender) + "/" + std::to_string(i) + ".png");
  }
  for (const auto& path : paths) {
    const auto image = LoadPng(path);
    ASSERT_TRUE(image) << path;
    // Last valid indices rather than sizes: 1919 and 1079 for a background. The middle point is
    // half of these.
    const int w = image->width - 1;
    const int h = image->height - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}, {w / 2, h / 2}}) {
      EXPECT_EQ(image->At(x, y).a, 255) << path << " at " << x << "," << y;
    }
  }
}

TEST(GeneratedAssetsTest, SoundsArePcmMonoAudibleAndUnclipped) {
  const auto byPath = ManifestByPath();
  for (const auto& expected : kSounds) {
    const auto wav = LoadWav(expected.path);
    ASSERT_TRUE(wav) << expected.path << " is not a well-formed WAV";
    EXPECT_EQ(wav->format, 1) << expected.path;
    EXPECT_EQ(wav->channels, 1) << expected.path;
    EXPECT_EQ(wav->bits, 16) << expected.path;
    EXPECT_TRUE(wav->rate == 44100 || wav->rate == 22050) << expected.path << " rate " << wav->rate;
    // Guards the division below; the rate check above records a failure but lets the test go on.
    ASSERT_GT(wav->rate, 0);
    // Samples equal frames because the files are mono: 44100 samples at 22050 Hz last 2 seconds.
    const double seconds = static_cast<double>(wav->samples.size()) / wav->rate;
    EXPECT_GE(seconds, expected.minSeconds) << expected.path;
    EXPECT_LE(seconds, expected.maxSeconds) << expected.path;
    const std::size_t n = wav->samples.size();
    ASSERT_GT(n, 0u) << expected.path;
    EXPECT_GT(Peak(wav->samples, 0, n), 0.2) << expected.path << " is nearly silent";
    EXPECT_LT(Peak(wav->samples, 0, n), 0.98) << expected.path << " clips";
    EXPECT_GT(Rms(wav->samples, 0, n), 0.01) << expected.path;
    // A sound without a record is already a failure in the manifest test, so here it is just
    // skipped.
    if (byPath.count(expected.path)) {
      EXPECT_EQ(byPath.at(expected.path).value("rate", 0), wav->rate) << expected.path;
      EXPECT_EQ(byPath.at(expected.path).value("frames", std::size_t{0}), n) << expected.path;
    }
  }
}

TEST(GeneratedAssetsTest, EverySpokenLineIsASpeechLengthClip) {
  const auto voices = VoicePaths();
  // Without a minimum, an empty list would let the loop below pass without checking a single clip.
  ASSERT_GE(voices.size(), 36u) << "the remarks or the quick messages were not read";
  for (const auto& path : voices) {
    const auto wav = LoadWav(path);
    ASSERT_TRUE(wav) << path << " is not a well-formed WAV";
    EXPECT_EQ(wav->format, 1) << path;
    EXPECT_EQ(wav->channels, 1) << path;
    EXPECT_EQ(wav->bits, 16) << path;
    ASSERT_GT(wav->rate, 0);
    const double seconds = static_cast<double>(wav->samples.size()) / wav->rate;
    // A short remark is a second or two; none is a speech.
    EXPECT_GE(seconds, 0.5) << path;
    EXPECT_LE(seconds, 6.0) << path;
    const std::size_t n = wav->samples.size();
    EXPECT_GT(Peak(wav->samples, 0, n), 0.1) << path << " is nearly silent";
    EXPECT_GT(Rms(wav->samples, 0, n), 0.01) << path;
  }
}

TEST(GeneratedAssetsTest, OneShotSoundsStartAndEndQuietly) {
  for (const auto& expected : kSounds) {
    // The music is meant to be playing at both ends of its file, which the loop test asks for, so
    // it cannot meet this rule.
    if (expected.path == "Sounds/BGMusic.wav") continue;
    const auto wav = LoadWav(expected.path);
    ASSERT_TRUE(wav) << expected.path;
    const std::size_t n = wav->samples.size();
    // Also keeps n - 2 below from wrapping round, as n is unsigned.
    ASSERT_GT(n, 8u);
    // A sound that starts or stops on a large sample clicks.
    EXPECT_LT(Peak(wav->samples, 0, 2), 0.02) << expected.path;
    // The limit of 0.02 allows a sample of at most 655 in either direction.
    EXPECT_LT(Peak(wav->samples, n - 2, n), 0.02) << expected.path;
  }
}

TEST(GeneratedAssetsTest, MusicLoopsWithoutASeam) {
  const auto wav = LoadWav("Sounds/BGMusic.wav");
  ASSERT_TRUE(wav);
  const auto& s = wav->samples;
  const std::size_t n = s.size();
  const auto second = static_cast<std::size_t>(wav->rate);
  // Makes the quarter-second windows at the end of the test fit and leaves plenty of steps to
  // rank.
  ASSERT_GT(n, 4 * second);
  // Playing on through the end into the start must not jump further than the
  // music itself does from one sample to the next (but for its rarest steps).
  std::vector<int> steps;
  // The subtraction is done in int, so a jump between the two extremes, 65535, does not overflow.
  for (std::size_t i = 1; i < n; ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
  // Position of the 99.9th percentile: 441000 samples give 440999 steps and index 440558, leaving
  // 440 steps ranked above it. Taken after the vector is filled, because growing it could
  // invalidate the iterator.
  const auto rare = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 999 / 1000);
  // Puts at rare the value a full sort would put there, without sorting the rest. The order of
  // steps is lost, which does not matter to the comparison below.
  std::nth_element(steps.begin(), rare, steps.end());
  EXPECT_LE(std::abs(s[0] - s[n - 1]), *rare);
  // No fade at either end: the music carries on through the seam.
  EXPECT_GT(Rms(s, 0, second / 4), 0.02);
  // The last quarter second, 11025 samples at 44100 Hz, held to the same loudness as the first.
  EXPECT_GT(Rms(s, n - second / 4, n), 0.02);
}

}  // namespace
