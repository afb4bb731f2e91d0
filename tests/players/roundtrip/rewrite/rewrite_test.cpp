// Round trips: the text played into a second type-10 device gives the same
// file again (text from the second writing on); the drawings sent to the
// player's table directly give the same calls as reading the text.
#include "roundtrip/rtdrawings.h"

using namespace rtd;
using rt::Call;

TEST_F(BmfRoundTrip, SecondWritingIsByteIdentical) {
  for (const Drawing& d : Drawings()) {
    SCOPED_TRACE(d.name);
    BmfGenOptions options;
    BmfGenOptionsDefaults(&options);
    d.options(&options);
    const std::string first = Write(d, options);
    const std::string second = Replay(first, options);
    if (!IsText(d)) {
      EXPECT_EQ(first, second);
      continue;
    }
    // The player lays text out into per-character positions: the records
    // are the same from the second writing on.
    const std::string third = Replay(second, options);
    EXPECT_EQ(second, third);
    const char* keyword = std::strstr(d.name, "per-character") ? "\n@tx " : std::strstr(d.name, "boxed") ? "\n@tb " : "\n@t ";
    EXPECT_NE(first.find(keyword), std::string::npos) << first;
    EXPECT_NE(second.find("@Ts"), std::string::npos) << second;
  }
}

TEST_F(BmfRoundTrip, ThePlayersTableDirectlyGivesTheSameCalls) {
  for (const Drawing& d : Drawings()) {
    SCOPED_TRACE(d.name);
    BmfGenOptions options;
    BmfGenOptionsDefaults(&options);
    d.options(&options);
    const std::string text = Write(d, options);
    uint16_t result = 0;
    const std::vector<Call> viaText = Played(text, &result);
    // The generator device with the global player's table as its client.
    Target target;
    BmfPlayerState* player = BmfOpenPlayer(target.h);
    ASSERT_NE(player, nullptr);
    static const int kMarker = 1;
    BmfDeviceParams params{};
    params.options = &options;
    params.client = &kMarker;
    params.table = BmfPlayerTable(player);
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_BMF, &params);
    ASSERT_NE(h, nullptr);
    d.draw(h);
    UdxDestroyDevice(h);
    EXPECT_EQ(BmfClosePlayer(), 1);
    ASSERT_EQ(viaText.size(), target.calls.size());
    for (size_t i = 0; i < viaText.size(); ++i)
      SameCall(viaText[i], target.calls[i], std::string(d.name) + " call " + std::to_string(i));
  }
}
