// Sounds play through the desktop's sound server: a WAVE image played
// reaches a private PulseAudio daemon's null sink (heard on its monitor),
// a sound playing on its own thread stops at once when asked, and with no
// server to answer the call fails instead of pretending it played.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "platform/user/soundout.h"
#include "platform/user/wincalls.h"
#include "tests/support/pulsed.h"

namespace {

int Loudest(const std::vector<short>& samples) {
  int most = 0;
  for (short s : samples) most = std::max(most, std::abs(int(s)));
  return most;
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.Start(&why)) GTEST_SKIP() << why;
  }
  testsupport::PulseServer server_;
};

TEST_F(Sound, AWaveFromMemoryIsHeardOnTheServersSink) {
  const std::string tone = testsupport::ToneWave(440, 0.8);
  // The monitor listens while the sound plays to the end.
  auto heard = std::async(std::launch::async, [] { return testsupport::RecordMonitor(1.2); });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(sndPlaySoundA(tone.data(), SND_SYNC | SND_MEMORY | SND_NODEFAULT));
  const std::vector<short> samples = heard.get();
  ASSERT_FALSE(samples.empty()) << "the monitor could not be recorded";
  EXPECT_GT(Loudest(samples), 3000) << "nothing reached the sink";
}

TEST_F(Sound, AnAsyncSoundReturnsAtOnceAndStopsWhenAsked) {
  const std::string tone = testsupport::ToneWave(440, 4.0);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(sndPlaySoundA(tone.data(), SND_ASYNC | SND_MEMORY | SND_NODEFAULT));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(Loudest(testsupport::RecordMonitor(0.3)), 3000) << "the sound is not playing";
  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the stop waited for the end";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(Loudest(testsupport::RecordMonitor(0.3)), 100) << "still heard after the stop";
}

TEST(SoundWithoutServer, FailsWhenNoServerAnswersAndForWhatIsNoWave) {
  const char* former = getenv("PULSE_SERVER");
  const std::string kept = former ? former : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/kinra/native", 1);
  const std::string tone = testsupport::ToneWave(440, 0.2);
  EXPECT_FALSE(sndPlaySoundA(tone.data(), SND_ASYNC | SND_MEMORY | SND_NODEFAULT));
  std::string failure;
  EXPECT_FALSE(user::PlayWave(reinterpret_cast<const uint8_t*>(tone.data()), tone.size(), false, &failure));
  EXPECT_FALSE(failure.empty());
  if (former)
    setenv("PULSE_SERVER", kept.c_str(), 1);
  else
    unsetenv("PULSE_SERVER");
  // Not a WAVE image of linear PCM: refused before any server is asked.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"no RIFF", "RIFX....WAVE"},
               {"cut short", tone.substr(0, 30)},
               {"not PCM", [&] {
                  std::string t = tone;
                  t[20] = 3;  // IEEE float
                  return t;
                }()}};
  for (const Case& c : cases) {
    user::WaveFormat f;
    EXPECT_FALSE(user::ParseWave(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &f)) << c.what;
  }
  user::WaveFormat f;
  ASSERT_TRUE(user::ParseWave(reinterpret_cast<const uint8_t*>(tone.data()), tone.size(), &f));
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.rate, 22050);
  EXPECT_EQ(f.bits, 16);
  EXPECT_EQ(f.dataSize, tone.size() - 44);
}

}  // namespace
