// The "avivideo" device over our movie reader.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vfw/mci.h"
#include "platform/vfw/vfw.h"
#include "tests/support/moviewriter.h"
#include "tests/support/testsupport.h"

namespace {

// Drives the "avivideo" device through mciSendCommand and checks its error codes, its ids and the
// frames it shows. The playing test writes a small movie whose frames differ in one byte, then
// registers Shown, which appends each frame handed on to these two vectors. They outlive a single
// test, so they have to be cleared before a play is recorded.
std::vector<LONG> gShownFrames;
std::vector<int> gShownBlue;

void Shown(MCIDEVICEID, LONG frame, const void* dib) {
  gShownFrames.push_back(frame);
  // Byte 40 is the first one after a 40-byte BITMAPINFOHEADER, the blue of the first stored pixel.
  // No byte can be -1, so that value marks a missing frame.
  gShownBlue.push_back(dib ? static_cast<const uint8_t*>(dib)[40] : -1);
}

// Three 4 x 2 frames whose first blue byte is the frame number times 10.
std::string ThreeFrameMovie(const testsupport::ScratchDir& dir) {
  std::string path = dir.file("m.avi");
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < 3; ++k) {
    // A row is 4 pixels x 3 bytes = 12 bytes, already a multiple of 4, so two rows take 24 with no
    // padding.
    std::vector<uint8_t> rows(24, 0);
    rows[0] = (uint8_t)(k * 10);
    frames.push_back(rows);
  }
  testsupport::WriteTestMovie(path, 4, 2, 4, frames);
  return path;
}

TEST(Mci, DeviceOpensByTypeAndClosesByName) {
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "avivideo";
  ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, (DWORD_PTR)&open), 0u);
  EXPECT_NE(open.wDeviceID, 0u);
  EXPECT_EQ(mciGetDeviceID("AVIVideo"), open.wDeviceID);
  MCI_OPEN_PARMSA again{};
  again.lpstrDeviceType = "avivideo";
  // Opened without an alias, the device goes by its type name, so a second such open is refused
  // while the first lasts.
  EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, (DWORD_PTR)&again), (MCIERROR)MCIERR_DEVICE_OPEN);
  EXPECT_EQ(mciSendCommand(mciGetDeviceID("avivideo"), MCI_CLOSE, 0, 0), 0u);
  EXPECT_EQ(mciGetDeviceID("avivideo"), 0u);
  EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0), (MCIERROR)MCIERR_INVALID_DEVICE_ID);
  MCI_OPEN_PARMSA other{};
  other.lpstrDeviceType = "cdaudio";
  EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, (DWORD_PTR)&other), (MCIERROR)MCIERR_INVALID_DEVICE_NAME);
}

TEST(Mci, MoviePlaysSeeksAndReports) {
  testsupport::ScratchDir dir;
  std::string path = ThreeFrameMovie(dir);
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "avivideo";
  open.lpstrElementName = path.c_str();
  open.lpstrAlias = "preview";
  ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS, (DWORD_PTR)&open), 0u);
  MCIDEVICEID id = mciGetDeviceID("preview");
  ASSERT_EQ(id, open.wDeviceID);
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_LENGTH;
  ASSERT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&st), 0u);
  EXPECT_EQ(st.dwReturn, 3u);
  MCI_SEEK_PARMS seek{};
  seek.dwTo = 2;
  ASSERT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO, (DWORD_PTR)&seek), 0u);
  const uint8_t* dib = static_cast<const uint8_t*>(VfwMciCurrentFrame(id));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib[40], 20);
  // Positions count from 0, so with three frames 2 is the last one and 3, the length, is already
  // out of range.
  seek.dwTo = 3;
  EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO, (DWORD_PTR)&seek), (MCIERROR)MCIERR_OUTOFRANGE);
  gShownFrames.clear();
  gShownBlue.clear();
  VfwMciSetFrameCallback(Shown);
  MCI_PLAY_PARMS play{};
  play.dwFrom = 0;
  // No message loop runs here, so all three frames must reach the callback before this command
  // returns.
  ASSERT_EQ(mciSendCommand(id, MCI_PLAY, MCI_FROM, (DWORD_PTR)&play), 0u);
  VfwMciSetFrameCallback(nullptr);
  EXPECT_EQ(gShownFrames, (std::vector<LONG>{0, 1, 2}));
  EXPECT_EQ(gShownBlue, (std::vector<int>{0, 10, 20}));
  st.dwItem = MCI_STATUS_POSITION;
  ASSERT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&st), 0u);
  // After the play the position rests on the last frame, 2, not on the length, 3.
  EXPECT_EQ(st.dwReturn, 2u);
  EXPECT_EQ(mciSendCommand(id, MCI_CLOSE, 0, 0), 0u);
}

TEST(Mci, MissingOrBadElementIsRefused) {
  testsupport::ScratchDir dir;
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "avivideo";
  // Kept in a named string because the open parameters hold only a pointer to its characters.
  std::string none = dir.file("none.avi");
  open.lpstrElementName = none.c_str();
  EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, (DWORD_PTR)&open),
            (MCIERROR)MCIERR_FILE_NOT_FOUND);
  std::string junk = dir.file("junk.avi");
  testsupport::WriteFileBytes(junk, "RIFF\4\0\0\0AVI ");
  open.lpstrElementName = junk.c_str();
  EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, (DWORD_PTR)&open),
            (MCIERROR)MCIERR_INVALID_FILE);
  // A refused open must leave no device behind under the type name.
  EXPECT_EQ(mciGetDeviceID("avivideo"), 0u);
}

}  // namespace
