// The envelope's cost on the busiest body the table receives: the snapshot
// of a five-player table. One round trip is what a message costs the two
// sides together: print and encipher into the envelope, then decipher and
// parse out of it. The parts are measured alone beside it, each with its
// reference: the library's plain parse() and dump() under ParseJson and
// DumpJson (the difference is the price of the NUL and nesting rules), and
// OpenSSL's plain one-shot use of the cipher.
#include <string>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "platform/services/Log.h"
#include "protocol/Base64.h"
#include "protocol/Response.h"
#include "protocol/SecureEncryptor.h"

namespace {

using kalvora::protocol::Json;
using kalvora::protocol::SecureEncryptor;

constexpr std::string_view kPassphrase = "BenchPass123+/AB";

kalvora::protocol::CipherIv BenchIv() {
  kalvora::protocol::CipherIv iv{};
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>(i * 17);
  return iv;
}

const SecureEncryptor& Cipher() {
  static const SecureEncryptor cipher(kPassphrase, BenchIv(), [] { return true; });
  return cipher;
}

Json Snapshot() {
  Json users = Json::array();
  for (int seat = 0; seat < 5; ++seat) {
    Json player = Json::object();
    player["UserId"] = std::to_string(100200300 + seat);
    player["SitIndex"] = seat;
    player["PlayerName"] = "Player " + std::to_string(seat + 1);
    player["PlayerChips"] = 1250000000LL + seat * 1000;
    player["BlindCount"] = seat % 3;
    player["RoundTotal"] = 42 + seat;
    player["RoundWin"] = 7 + seat;
    player["JoiningAmount"] = 1200000000LL;
    player["SocketId"] = "sock-abcdefghijklmnop" + std::to_string(seat);
    player["PlayerGender"] = seat % 2;
    player["PlayerAvatarIndex"] = seat + 3;
    player["ProfileType"] = 1;
    player["ProfileImage"] =
        "http://127.0.0.1:7450/images/profile_" + std::to_string(seat) + ".png";
    player["FacebookId"] = "GOOGLE_10987654321" + std::to_string(seat);
    player["PlayerStatus"] = 5;
    player["PlayerLastAmount"] = 2000;
    if (seat == 2) {
      Json cards = Json::array();
      for (int c = 0; c < 3; ++c) cards.push_back(Json{{"Type", c + 1}, {"Value", 12 + c}});
      player["Cards"] = cards;
    }
    users.push_back(player);
  }
  Json content = Json::object();
  content["RoomType"] = 1;
  content["BootAmount"] = 1000;
  content["CurrencyType"] = 1;
  content["VariationType"] = 4;
  content["GameStatus"] = 2;
  content["PotAmount"] = 18000;
  content["CurrentPlayerSitIndex"] = 3;
  content["TotalPlayer"] = 5;
  content["Tips"] = 150;
  content["LastDealerChangeTime"] = 3600.5;
  content["PlayerTurnTime"] = 20;
  content["Timer"] = 12.25;
  content["UserData"] = users;
  content["Joker"] = Json{{"Type", 4}, {"Value", 7}};
  content["DealerId"] = 2;
  content["DealSitIndex"] = 1;
  Json body = Json::object();
  body["StatusCode"] = 200;
  body["Message"] = "Success";
  body["Content"] = content;
  return body;
}

void BM_SnapshotRoundTrip(benchmark::State& state) {
  const Json body = Snapshot();
  const SecureEncryptor& cipher = Cipher();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const Json envelope = cipher.EncryptSendJson(body);
    const Json back = cipher.DecryptResponceJson(envelope);
    benchmark::DoNotOptimize(kalvora::protocol::StatusCode(back));
    bytes = envelope["Data"].get_ref<const std::string&>().size();
  }
  state.counters["cipher_text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_PrintBody(benchmark::State& state) {
  const Json body = Snapshot();
  for (auto _ : state) benchmark::DoNotOptimize(kalvora::protocol::DumpJson(body));
}
BENCHMARK(BM_PrintBody)->Unit(benchmark::kMicrosecond);

void BM_ParseBody(benchmark::State& state) {
  const std::string text = kalvora::protocol::DumpJson(Snapshot());
  for (auto _ : state) benchmark::DoNotOptimize(kalvora::protocol::ParseJson(text));
}
BENCHMARK(BM_ParseBody)->Unit(benchmark::kMicrosecond);

void BM_ParseBodyLibraryReference(benchmark::State& state) {
  const std::string text = kalvora::protocol::DumpJson(Snapshot());
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text, nullptr, false));
}
BENCHMARK(BM_ParseBodyLibraryReference)->Unit(benchmark::kMicrosecond);

// A server push as the socket client reads it, the text after "42": small
// and frequent, where the fixed cost of the limits shows.
constexpr std::string_view kPushText =
    R"(["tick",{"i":31337,"UserId":123456,"Status":3,"Amount":2500,"SitIndex":2,"Message":"CHAAL"}])";

void BM_ParsePush(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kalvora::protocol::ParseJson(kPushText));
}
BENCHMARK(BM_ParsePush)->Unit(benchmark::kNanosecond);

void BM_ParsePushLibraryReference(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Json::parse(kPushText.begin(), kPushText.end(), nullptr, false));
  }
}
BENCHMARK(BM_ParsePushLibraryReference)->Unit(benchmark::kNanosecond);

// One push after another into the value the last one left, as the socket
// component reads them.
void BM_ParsePushReused(benchmark::State& state) {
  Json value;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kalvora::protocol::ParseJsonInto(kPushText, value));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ParsePushReused)->Unit(benchmark::kNanosecond);

void BM_PrintBodyLibraryReference(benchmark::State& state) {
  const Json body = Snapshot();
  for (auto _ : state) benchmark::DoNotOptimize(body.dump());
}
BENCHMARK(BM_PrintBodyLibraryReference)->Unit(benchmark::kMicrosecond);

void BM_Encrypt(benchmark::State& state) {
  const std::string text = kalvora::protocol::DumpJson(Snapshot());
  for (auto _ : state) benchmark::DoNotOptimize(Cipher().Encrypt(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Encrypt)->Unit(benchmark::kMicrosecond);

void BM_Decrypt(benchmark::State& state) {
  const std::string cipherText = Cipher().Encrypt(kalvora::protocol::DumpJson(Snapshot()));
  for (auto _ : state) benchmark::DoNotOptimize(Cipher().Decrypt(cipherText));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cipherText.size()));
}
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMicrosecond);

// Reference: the same encipherment as OpenSSL's manual shows it, the cipher
// looked up by name on every call.
void BM_EncryptImplicitFetchReference(benchmark::State& state) {
  const std::string text = kalvora::protocol::DumpJson(Snapshot());
  unsigned char key[32];
  SHA256(reinterpret_cast<const unsigned char*>(kPassphrase.data()), kPassphrase.size(), key);
  const auto iv = BenchIv();
  std::string out(text.size() + 16, '\0');
  for (auto _ : state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int a = 0;
    int b = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv.data());
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &a,
                      reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + a, &b);
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(kalvora::protocol::Base64Encode(std::string_view(out.data(), a + b)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EncryptImplicitFetchReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
