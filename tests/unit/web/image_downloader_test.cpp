// The picture downloader and its cache, against the fixture server; timed
// parts (fade, the carrier's end) on the manual clock.
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/ExtentionMethods.h"
#include "core/GameManager.h"
#include "core/ImageDownloader.h"
#include "core/WebSeviceData.h"
#include "platform/services/DataFolder.h"
#include "platform/services/Http.h"
#include "platform/services/PreferenceStore.h"
#include "support/Servers.h"

using namespace kalvora;
using kalvora::engine::RawImage;
using kalvora::engine::TestWorld;
using kalvora::engine::Texture;
using kalvora::testing::HttpFixture;
using kalvora::testing::ReadFile;
using kalvora::testing::RunUntil;
using kalvora::testing::TempDir;

namespace {

// Makes a repeatable test picture whose bytes depend on the seed, so that two pictures can be told
// apart. Seed 1 starts with 1, 14, 27 and then 255, because the second loop makes every fourth
// byte, the alpha, opaque.
std::shared_ptr<Texture> Picture(int w, int h, std::uint8_t seed) {
  auto t = std::make_shared<Texture>();
  t->Resize(w, h);
  for (std::size_t i = 0; i < t->rgba.size(); ++i)
    t->rgba[i] = static_cast<std::uint8_t>(i * 13 + seed);
  for (std::size_t i = 3; i < t->rgba.size(); i += 4) t->rgba[i] = 255;
  return t;
}

// Gives each test its own preferences, data folder, world and server. Several settings are global
// and point into this object, so SetUp installs them and TearDown takes them out again before the
// members are destroyed.
class ImageDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok()) << server.error();
    platform::SetPreferences(&store);
    GameManager::ResetForTests();
    platform::SetAppDataFolder(&folder);
    ExtentionMethods::SetConsoleSwitch([] { return false; });
    // The log goes into the temporary folder, where LogText can read it back and no earlier test
    // has written.
    GameManager::logFilePath = (data.path() / "logfile.txt").string();
    png = EncodePng(*picture);
    ASSERT_FALSE(png.empty());
    server.AddFile("pic.png", png);
    server.AddFile("text.png", "this is not a picture");
  }
  void TearDown() override {
    // Closed while the temporary folder still exists, since the folder is removed only when the
    // members are destroyed after TearDown.
    ExtentionMethods::CloseLog();
    ExtentionMethods::SetConsoleSwitch({});
    platform::SetAppDataFolder(nullptr);
    platform::SetPreferences(nullptr);
  }
  RawImage* Target(const std::string& name = "seat") {
    return world.engine().CreateObject(name)->AddComponent<RawImage>();
  }
  // The cache name is a hash of the normalised address. A test that starts from another spelling
  // has to pass it through AbsoluteHttpUrl first, or it would look for the wrong file.
  std::filesystem::path CacheFile(const std::string& url) const {
    return data.path() / "ImageCatch" / ImageDownloader::CacheFileName(url);
  }
  std::string LogText() const { return ReadFile(GameManager::logFilePath); }

  platform::MemoryPreferenceStore store;
  TempDir data;
  // Built from data.path(), so it must stay declared after data: members are initialised in the
  // order of their declaration.
  platform::DataFolder folder{data.path()};
  TestWorld world;
  HttpFixture server;
  std::shared_ptr<Texture> picture = Picture(6, 4, 1);
  std::string png;
};

TEST(PictureCodecTest, PngRoundTripsJpegDecodesOthersAreRefused) {
  auto t = Picture(5, 3, 7);
  std::string png = EncodePng(*t);
  auto back = DecodePicture(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 5);
  EXPECT_EQ(back->height, 3);
  // PNG loses nothing, so the pixels must match exactly, unlike the JPEG below.
  EXPECT_EQ(back->rgba, t->rgba);

  // A JPEG made by SDL2_image itself.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 100, 50, 255));
  const TempDir dir;
  const std::string path = dir.File("picture.jpg");
  ASSERT_EQ(IMG_SaveJPG(s, path.c_str(), 90), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  const std::string jpeg = ReadFile(path);
  int w = 0, h = 0;
  EXPECT_TRUE(PictureSize(jpeg, w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(16, 8));
  auto decoded = DecodePicture(jpeg);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 16);
  // JPEG is lossy, so even a single flat colour may come back slightly off; 4 steps either way are
  // allowed. JPEG has no alpha, so the decoder has to fill in 255.
  EXPECT_NEAR(decoded->rgba[0], 200, 4);
  EXPECT_EQ(decoded->rgba[3], 255);

  // Not pictures, damaged, or too large to decode.
  std::string huge = png;
  // In a PNG the width is a big-endian number at bytes 16 to 19, after the 8-byte signature and
  // the header chunk's length and type. 0x00004E20 is 20000.
  huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;  // 20000 pixels wide
  // In order: no bytes, another format's signature, a PNG cut off after 40 bytes, and the PNG with
  // the altered width.
  for (const std::string& bad :
       {std::string(), std::string("GIF89a...."), png.substr(0, 40), huge}) {
    EXPECT_FALSE(DecodePicture(bad));
  }
}

TEST(ImageCacheNameTest, Md5OfTheAddressInUpperCaseHex) {
  EXPECT_EQ(ImageDownloader::CacheFileName("http://example.test/a.png"),
            "67EF66FCDAD2CACEA6ACA079A1A82329");
  EXPECT_TRUE(ImageDownloader::filePath().ends_with("/ImageCatch/"));
}

TEST_F(ImageDownloaderTest, TwoRequestsAtOnceMakeOneDownloadAndASecondVisitNone) {
  const std::string url = server.url("/files/pic.png");
  RawImage* a = Target("a");
  RawImage* b = Target("b");
  int downloaded = 0, ends = 0;
  // Both requests start before any frame runs, so the second finds the first still under way and
  // has to join it instead of fetching again.
  for (RawImage* t : {a, b})
    ImageDownloader::get()
        .into(t)
        .load(url)
        .setFadeTime(0)
        .withDownloadedAction([&] { ++downloaded; })
        .withEndAction([&] { ++ends; })
        .start();
  ASSERT_TRUE(RunUntil(world, [&] { return ends == 2; }));
  // Each request gets its own downloaded callback, although the server is asked only once, as the
  // count below shows.
  EXPECT_EQ(downloaded, 2);
  for (RawImage* t : {a, b}) {
    ASSERT_TRUE(t->texture);
    EXPECT_EQ(t->texture->rgba, picture->rgba);
  }
  ASSERT_TRUE(server.Settle());
  // Exact only after Settle, because a second request could otherwise still be on its way through
  // the server's log.
  EXPECT_EQ(server.CountOf("/files/pic.png"), 1);
  // The file is the bytes as they came, under the hash of the address.
  EXPECT_EQ(ReadFile(CacheFile(url)), png);
  EXPECT_TRUE(ImageDownloader::underProcessDownloader.empty());

  // A later visit, even spelled differently, is read from the cache at once.
  const std::string other =
      "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/files/x/../pic.png";
  RawImage* c = Target("c");
  auto& request = ImageDownloader::get().into(c).load(other).setFadeTime(0);
  request.start();
  // The upper-case scheme and the "x/.." step vanish when the address is normalised, so both
  // spellings share one hash and one cache file.
  EXPECT_EQ(request.uniqueHash, ImageDownloader::CacheFileName(url));
  // No frame has run since start, so a cached picture must be set within the call itself.
  ASSERT_TRUE(c->texture);
  EXPECT_EQ(c->texture->rgba, picture->rgba);
  ASSERT_TRUE(server.Settle());
  EXPECT_EQ(server.CountOf("/files/pic.png"), 1);
}

TEST_F(ImageDownloaderTest, ProgressGoesUpToAHundredAndTheCarrierGoesHalfASecondLater) {
  std::vector<int> progress;
  bool ended = false;
  RawImage* t = Target();
  auto& request = ImageDownloader::get()
                      .into(t)
                      .load(server.url("/files/pic.png"))
                      .setFadeTime(0)
                      .withDownloadProgressChangedAction([&](int p) { progress.push_back(p); })
                      .withEndAction([&] { ended = true; });
  // A handle that turns false once the object is destroyed. It is taken before start because the
  // carrier, and the request reference with it, goes away later.
  auto carrier = request.gameObject()->ref();
  EXPECT_EQ(request.gameObject()->name, "ImageDownloader");
  request.start();
  ASSERT_TRUE(RunUntil(world, [&] { return ended; }));
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 100);
  // Brackets the half second on the manual clock: the carrier is still there 0.45 s after the end
  // and gone at 0.55 s.
  world.Advance(0.45);
  EXPECT_TRUE(carrier);
  world.Advance(0.1);
  EXPECT_FALSE(carrier);
}

TEST_F(ImageDownloaderTest, FadeInIsLinearToTheTargetsAlphaAndZeroShowsAtOnce) {
  const std::string url = "http://127.0.0.1:1/cached.png";  // nothing listens: cache only
  // Puts the picture straight into the cache under its hashed name, so start can show it without a
  // server.
  ASSERT_TRUE(folder.Write("ImageCatch/" + ImageDownloader::CacheFileName(url), png));
  struct Case {
    float fade;
  } cases[] = {{0}, {1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fade);
    RawImage* t = Target();
    // An alpha other than 1 shows that the fade ends at the target's own value and not at full
    // opacity.
    t->color.a = 0.8f;
    int loaded = 0;
    ImageDownloader::get()
        .into(t)
        .load(url)
        .setFadeTime(c.fade)
        .withLoadedAction([&] { ++loaded; })
        .start();
    ASSERT_TRUE(t->texture);
    if (c.fade == 0) {
      EXPECT_FLOAT_EQ(t->color.a, 0.8f);
      EXPECT_EQ(loaded, 1);
      continue;
    }
    EXPECT_FLOAT_EQ(t->color.a, 0);
    EXPECT_EQ(loaded, 0);
    world.Advance(0.5);
    // Half of a one-second fade towards 0.8 is 0.4. The tolerance leaves room for the steps
    // between frames.
    EXPECT_NEAR(t->color.a, 0.4f, 0.02f);
    // Brings the total to 1.05 s, just past the end of the fade. The loaded callback is due only
    // now, not when the texture was set.
    world.Advance(0.55);
    EXPECT_FLOAT_EQ(t->color.a, 0.8f);
    EXPECT_EQ(loaded, 1);
  }
}

TEST_F(ImageDownloaderTest, AnImageTargetGetsASpriteAndARendererItsMaterial) {
  const std::string url = "http://127.0.0.1:1/cached.png";
  ASSERT_TRUE(folder.Write("ImageCatch/" + ImageDownloader::CacheFileName(url), png));
  // The overloads of into choose how the picture is applied: an Image gets a sprite that wraps the
  // texture, and a Renderer gets its material's main texture. Both come from the cache, so the
  // results are there right after start.
  auto* image = world.engine().CreateObject("img")->AddComponent<engine::Image>();
  auto* renderer = world.engine().CreateObject("mesh")->AddComponent<Renderer>();
  ImageDownloader::get().into(image).load(url).setFadeTime(0).start();
  auto& r = ImageDownloader::get().into(renderer).load(url).setFadeTime(0);
  EXPECT_EQ(r.imageType, ImageDownloader::ImageType::renderer);
  r.start();
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->width, 6);
  EXPECT_EQ(image->sprite->texture->rgba, picture->rgba);
  ASSERT_TRUE(renderer->material.mainTexture);
  EXPECT_EQ(renderer->material.mainTexture->height, 4);
}

TEST_F(ImageDownloaderTest, ErrorsReachTheCallbackAndTheErrorPlaceholder) {
  struct Case {
    const char* name;
    std::string url;
    // False leaves out the call to into. The RawImage is still created, so the test can check that
    // it stays untouched.
    bool target;
    std::string message;
  } cases[] = {
      {"no address", "", true, "Url has not been set. Use 'load' funtion to set image url."},
      {"no address at all", "not a url", true, "Url is not correct."},
      {"no target", server.url("/files/pic.png"), false,
       "Target has not been set. Use 'into' function to set target component."},
      {"missing", server.url("/files/none.png"), true,
       "Error while downloading the image : HTTP/1.1 404 Not Found"},
      {"not a picture", server.url("/files/text.png"), true, "Loading image file has been failed."},
  };
  auto placeholder = Picture(2, 2, 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawImage* t = Target();
    std::string error;
    bool ended = false, loaded = false;
    auto& r = ImageDownloader::get();
    if (c.target) r.into(t);
    r.load(c.url)
        .setFadeTime(0)
        .setEnableLog(true)
        .setErrorPlaceholder(placeholder)
        .withErrorAction([&](const std::string& m) { error = m; })
        .withLoadedAction([&] { loaded = true; })
        .withEndAction([&] { ended = true; })
        .start();
    ASSERT_TRUE(RunUntil(world, [&] { return ended; }));
    EXPECT_EQ(error, c.message);
    // Without a target there is nothing to show the placeholder on, so the texture stays null.
    // With one, it must be the very same texture object.
    EXPECT_EQ(t->texture, c.target ? placeholder : nullptr);
    EXPECT_TRUE(loaded);  // the error placeholder counts as loaded, target or not
    EXPECT_NE(LogText().find("[ImageDownloader] Error : " + c.message), std::string::npos);
    // Nothing that failed stays in the cache.
    if (auto abs = platform::AbsoluteHttpUrl(c.url)) {
      // Addresses that cannot be normalised have no cache name, so only the others are looked up.
      // That includes the text file, which downloaded well but could not be decoded.
      EXPECT_FALSE(std::filesystem::exists(CacheFile(*abs)));
    }
  }
}

TEST_F(ImageDownloaderTest, WaitingRequestsShareAFailureAndPlaceholdersShowMeanwhile) {
  // The delay keeps the first request in flight while the second starts. The query belongs to the
  // address, so the count below has to include it.
  const std::string url = server.url("/files/none.png?delay=100");
  auto loading = Picture(1, 1, 3);
  std::vector<std::string> errors;
  RawImage* a = Target("a");
  RawImage* b = Target("b");
  for (RawImage* t : {a, b})
    ImageDownloader::get()
        .into(t)
        .load(url)
        .setLoadingPlaceholder(loading)
        .withErrorAction([&](const std::string& m) { errors.push_back(m); })
        .start();
  // Checked before any frame, so the loading placeholder must appear within start, for the waiting
  // request as well as for the one that downloads.
  EXPECT_EQ(a->texture, loading);
  EXPECT_EQ(b->texture, loading);
  ASSERT_TRUE(RunUntil(world, [&] { return errors.size() == 2; }));
  EXPECT_EQ(errors[0], errors[1]);
  ASSERT_TRUE(server.Settle());
  EXPECT_EQ(server.CountOf("/files/none.png?delay=100"), 1);
}

TEST_F(ImageDownloaderTest, ABodyOverTheLimitIsAnErrorAndNothingIsWritten) {
  auto& settings = WebServiceSettings::Current().http;
  const auto limit = settings.maxResponseBytes;
  // One byte less than the picture needs, the smallest excess that must be refused. The settings
  // are shared by the whole process, hence the saved limit.
  settings.maxResponseBytes = png.size() - 1;
  std::string error;
  bool ended = false;
  ImageDownloader::get()
      .into(Target())
      .load(server.url("/files/pic.png"))
      .withErrorAction([&](const std::string& m) { error = m; })
      .withEndAction([&] { ended = true; })
      .start();
  const bool done = RunUntil(world, [&] { return ended; });
  // Restored before the ASSERT, which would leave the function on a timeout and let the tiny limit
  // spoil later tests.
  settings.maxResponseBytes = limit;
  ASSERT_TRUE(done);
  EXPECT_EQ(error, "Error while downloading the image : Response larger than " +
                       std::to_string(png.size() - 1) + " bytes");
  EXPECT_FALSE(std::filesystem::exists(CacheFile(server.url("/files/pic.png"))));
}

TEST_F(ImageDownloaderTest, CachingOffDeletesItsFileAtTheEnd) {
  const std::string url = server.url("/files/pic.png");
  bool ended = false;
  RawImage* t = Target();
  ImageDownloader::get()
      .into(t)
      .load(url)
      .setCached(false)
      .setFadeTime(0)
      .withEndAction([&] { ended = true; })
      .start();
  ASSERT_TRUE(RunUntil(world, [&] { return ended; }));
  // The picture stays on the target although its file is already gone when the end callback has
  // run.
  EXPECT_TRUE(t->texture);
  EXPECT_FALSE(std::filesystem::exists(CacheFile(url)));
}

TEST_F(ImageDownloaderTest, ASlowOlderRequestDoesNotPaintOverANewerPicture) {
  const std::string cachedUrl = "http://127.0.0.1:1/new.png";
  // Differs from the fixture's picture in both size and seed, so the comparison at the end shows
  // clearly which of the two won.
  auto newer = Picture(3, 3, 5);
  ASSERT_TRUE(
      folder.Write("ImageCatch/" + ImageDownloader::CacheFileName(cachedUrl), EncodePng(*newer)));
  RawImage* seat = Target();
  bool oldEnded = false;
  ImageDownloader::get()
      .into(seat)
      .load(server.url("/files/pic.png?delay=150"))
      .setFadeTime(0)
      .withEndAction([&] { oldEnded = true; })
      .start();
  ImageDownloader::get().into(seat).load(cachedUrl).setFadeTime(0).start();
  // Waits for the older request to end, since only then has its late picture had the chance to
  // replace the newer one.
  ASSERT_TRUE(RunUntil(world, [&] { return oldEnded; }));
  ASSERT_TRUE(seat->texture);
  EXPECT_EQ(seat->texture->rgba, newer->rgba);
}

}  // namespace
