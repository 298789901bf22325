// The HTTP service against the fixture server over real sockets.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/engine/Component.h"
#include "platform/services/Http.h"
#include "support/Certificates.h"
#include "support/Servers.h"

using namespace kalvora;
using namespace kalvora::platform;
using kalvora::engine::TestWorld;
using kalvora::testing::HttpFixture;
using kalvora::testing::RunUntil;

namespace {

// A port nobody listens on: bound once, then released.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address was zeroed, so its port is 0 and the kernel picks a free one. getsockname reads
  // the choice back in network byte order, which is why the result goes through ntohs.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ok()) << server.error(); }
  // Steps the world's frames until the transfer is done. A timeout is only an EXPECT failure, so
  // the transfer is returned either way and the caller's own checks still run.
  std::shared_ptr<HttpTransfer> Run(std::shared_ptr<HttpTransfer> t) {
    EXPECT_TRUE(RunUntil(world, [&] { return t->isDone(); }));
    return t;
  }
  HttpService& http() { return HttpService::Of(world.engine()); }

  TestWorld world;
  HttpFixture server;
};

TEST_F(HttpTest, GetReportsProgressAndTheWholeBody) {
  std::string bytes(300000, '\0');
  // 7 and 256 share no factor, so every byte value turns up, zeros and line ends included. A body
  // handled as text or as a C string would not compare equal.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  server.AddFile("blob.bin", bytes);
  auto t = http().Get(server.url("/files/blob.bin"));
  EXPECT_TRUE(http().Busy());
  std::vector<float> seen;
  // RunUntil asks this predicate before each frame, so it doubles as a sampler: one progress value
  // before the first frame, then one per frame up to the end.
  ASSERT_TRUE(RunUntil(world, [&] {
    seen.push_back(t->progress());
    return t->isDone();
  }));
  EXPECT_TRUE(t->response().ok()) << t->response().error;
  EXPECT_EQ(t->response().status, 200);
  EXPECT_EQ(t->response().body, bytes);
  EXPECT_EQ(t->received(), bytes.size());
  EXPECT_EQ(t->expected(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_FLOAT_EQ(t->progress(), 1);
  EXPECT_FALSE(http().Busy());
}

TEST_F(HttpTest, PostSendsTheFormAndTheHeaders) {
  // The value holds the characters that form encoding must not let through: a bare & or = would
  // split the field, and a bare + would be read as a space. The accented letter is two bytes in
  // UTF-8 and so becomes %C3%A9.
  auto t = Run(http().PostForm(server.url("/api/Echo"), {{"Data", "{\"a\":\"b c+d&e=f\u00e9\"}"}},
                               {{"ApiKey", "K123"}}));
  ASSERT_TRUE(t->response().ok()) << t->response().error;
  // The server's request log arrives through a pipe and can lag behind the response. Settle waits
  // until the log has caught up; its own ping comes later, so index 0 is still the form post.
  ASSERT_TRUE(server.Settle());
  auto reqs = server.requests();
  ASSERT_GE(reqs.size(), 1u);
  const auto& r = reqs[0];
  EXPECT_EQ(r["method"], "POST");
  EXPECT_EQ(r["url"], "/api/Echo");
  EXPECT_EQ(r["headers"]["apikey"], "K123");
  EXPECT_EQ(r["headers"]["content-type"], "application/x-www-form-urlencoded");
  EXPECT_FALSE(r["headers"].contains("expect"));
  EXPECT_EQ(r["body"], "Data=%7B%22a%22%3A%22b%20c%2Bd%26e%3Df%C3%A9%22%7D");
}

TEST_F(HttpTest, ACoroutineResumesWhenTheTransferEnds) {
  struct Caller : engine::Component {};
  auto* caller = world.Spawn<Caller>("caller");
  std::string got;
  auto t = http().Get(server.url("/ping"));
  // The lambda captures nothing on purpose. Parameters are copied into the coroutine frame, while
  // captures would die with the temporary lambda at the end of this statement. The output string
  // is passed by reference and has to outlive the coroutine.
  caller->StartCoroutine(
      [](std::shared_ptr<HttpTransfer> t, std::string& out) -> engine::Coroutine {
        co_await t->operation();
        out = t->response().body;
      }(t, got));
  ASSERT_TRUE(RunUntil(world, [&] { return !got.empty(); }));
  EXPECT_EQ(got, "pong");
}

struct Fault {
  const char* name;
  std::string path;  // "": a closed port
  // A fragment that must occur somewhere in the error text. "onnect" fits the word with either a
  // capital or a small first letter.
  const char* errorPart;
};

TEST_F(HttpTest, FaultsEndAsErrorsWithoutABody) {
  HttpSettings s;
  // The stalled servers never finish by themselves, so a short low-speed time keeps the test
  // quick. The size limit of 100000 is one byte under the announced body of 100001 and well under
  // the chunked one.
  s.lowSpeedSeconds = 1;
  s.maxResponseBytes = 100000;
  http().Configure(s);
  const Fault faults[] = {
      {"server down", "", "onnect"},
      {"reset mid-body", "/reset", "remaining"},
      {"a stalled answer", "/stall", "too slow"},
      {"a stalled body", "/slowbody", "too slow"},
      {"over the limit, announced", "/huge?bytes=100001", "larger than 100000 bytes"},
      {"over the limit, chunked", "/huge?bytes=300000&chunked=1", "larger than 100000 bytes"},
  };
  // All at once: the two stalls take a second or two each.
  std::vector<std::shared_ptr<HttpTransfer>> transfers;
  for (const auto& f : faults)
    transfers.push_back(
        http().Get(f.path.empty() ? "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/api/x"
                                  : server.url(f.path)));
  ASSERT_TRUE(RunUntil(world, [&] {
    return std::all_of(transfers.begin(), transfers.end(), [](auto& t) { return t->isDone(); });
  }));
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    SCOPED_TRACE(faults[i].name);
    const auto& r = transfers[i]->response();
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find(faults[i].errorPart), std::string::npos) << r.error;
    // Bytes that came before the fault must not be left in the body, where a caller could take
    // them for a complete answer.
    EXPECT_TRUE(r.body.empty());
  }
  // Exactly at the limit is fine.
  auto t = Run(http().Get(server.url("/huge?bytes=100000&chunked=1")));
  EXPECT_TRUE(t->response().ok()) << t->response().error;
  EXPECT_EQ(t->response().body.size(), 100000u);
}

TEST_F(HttpTest, AnErrorStatusIsAnErrorThatKeepsItsBody) {
  auto t = Run(http().Get(server.url("/status/404")));
  // With a status error the server did answer, so the error text is its status line and the body
  // stays readable. The transport faults in the test above leave the body empty instead.
  EXPECT_EQ(t->response().error, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(t->response().status, 404);
  EXPECT_EQ(t->response().body, "status 404");
  auto missing = Run(http().Get(server.url("/files/none.png")));
  EXPECT_EQ(missing->response().status, 404);
  EXPECT_FALSE(missing->response().ok());
}

TEST_F(HttpTest, OnlyRequestsWithoutHeadersFollowARedirect) {
  // The target is itself an address, so its colon and slashes are encoded to travel as one query
  // value.
  const std::string to = "/redirect?to=" + PercentEncode(server.url("/ping"));
  auto plain = Run(http().Get(server.url(to)));
  EXPECT_TRUE(plain->response().ok()) << plain->response().error;
  EXPECT_EQ(plain->response().body, "pong");
  // The same address with a header stops at the 302, so the key is not carried on to wherever the
  // redirect points.
  auto keyed = Run(http().Get(server.url(to), {{"ApiKey", "secret"}}));
  EXPECT_EQ(keyed->response().status, 302);
  ASSERT_TRUE(server.Settle());
  // Counted on the server's side, since the client's response alone would not show a key that was
  // sent along. Settle's own ping has a query, so it does not match "/ping".
  int withKey = 0;
  for (auto& r : server.requests())
    if (r["url"] == "/ping" && r["headers"].contains("apikey")) ++withKey;
  EXPECT_EQ(withKey, 0);
}

TEST_F(HttpTest, AbortEndsATransferAtOnce) {
  auto t = http().Get(server.url("/stall"));
  world.Frames(2);
  t->Abort();
  // No frame runs between Abort and these checks, so the end of the transfer, its operation and
  // the service's busy state must all change inside the call.
  EXPECT_TRUE(t->isDone());
  EXPECT_TRUE(t->operation()->isDone());
  EXPECT_EQ(t->response().error, "Aborted");
  EXPECT_FALSE(http().Busy());
}

TEST(HttpTlsTest, CertificatesAndHostNamesAreChecked) {
  const auto& certs = kalvora::testing::TestCertificates();
  ASSERT_TRUE(certs.error.empty()) << certs.error;
  struct Case {
    // Chooses the certificate the fixture presents. Its address names localhost, so "wrongname"
    // has to fail on the host name even though the authority is trusted.
    const char* tls;
    bool trustTestAuthority;
    bool ok;
  } cases[] = {
      {"trusted", true, true},
      {"trusted", false, false},  // the system store does not know the test authority
      {"stranger", true, false},
      {"wrongname", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tls) + (c.trustTestAuthority ? " with" : " without") + " the CA");
    // Server, world and settings are made anew for each case, so an authority configured in one
    // cannot make the next one pass.
    HttpFixture server(c.tls);
    ASSERT_TRUE(server.ok()) << server.error();
    TestWorld world;
    auto& http = HttpService::Of(world.engine());
    HttpSettings s;
    if (c.trustTestAuthority) s.caFile = certs.caCert;
    http.Configure(s);
    auto t = http.Get(server.url("/ping"));
    ASSERT_TRUE(RunUntil(world, [&] { return t->isDone(); }));
    EXPECT_EQ(t->response().ok(), c.ok) << t->response().error;
    if (c.ok) {
      EXPECT_EQ(t->response().body, "pong");
    }
  }
}

TEST(HttpTextTest, AbsoluteAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://example.test/a/b.png", "http://example.test/a/b.png"},
      {"HTTP://Example.TEST:80/a/../b.png", "http://example.test/b.png"},
      {"https://example.test:443/./x?q=1", "https://example.test/x?q=1"},
      {"http://example.test:8080", "http://example.test:8080/"},
      {"http://example.test/a b.png", "http://example.test/a%20b.png"},
      {"ftp://example.test/a.png", ""},
      {"file:///etc/passwd", ""},
      {"/relative/a.png", ""},
      {"not a url", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    auto got = AbsoluteHttpUrl(in);
    // A refused address comes back as an empty optional, and value_or turns that into the empty
    // string the table uses for refusal.
    EXPECT_EQ(got.value_or(""), out);
  }
}

TEST(HttpTextTest, FormEncoding) {
  EXPECT_EQ(FormUrlEncode({{"Data", "aZ09-._~ /+=&?%"}, {"b", ""}}),
            "Data=aZ09-._~%20%2F%2B%3D%26%3F%25&b=");
  // Encoding goes byte by byte: the two bytes of one accented letter give two escapes, and the
  // line feed gives %0A with its leading zero kept.
  EXPECT_EQ(PercentEncode("\xC3\xA9\n"), "%C3%A9%0A");
}

}  // namespace
