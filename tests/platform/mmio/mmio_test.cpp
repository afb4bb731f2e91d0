// Buffered I/O, memory files, open flags and installable procedures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/kernel/globalmem.h"
#include "platform/mmio/mmio.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

// A buffer of 0 together with MMIO_ALLOCBUF asks for the default size. Without that flag and with
// 0, the handle has no buffer.
HMMIO OpenFile(const std::string& path, DWORD flags, LONG buffer = 0) {
  MMIOINFO info{};
  info.cchBuffer = buffer;
  return mmioOpenA(path.c_str(), &info, flags);
}

// The standard fixes the output of mt19937 for a seed, so a failure can be repeated. The bytes may
// include zeros, so compare them with their length and not as C strings.
std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, 0);
  std::mt19937 rng(seed);
  for (char& c : s) c = (char)(rng() & 0xFF);
  return s;
}

}  // namespace

// Short texts are filled with spaces on the right and long ones are cut after the fourth
// character. Case is folded only on request.
TEST(MmioFourcc, StringsPadAndFold) {
  struct Case {
    const char* text;
    UINT flags;
    FOURCC want;
  } cases[] = {
      {"RIFF", 0, FOURCC_RIFF},
      {"ab", 0, mmioFOURCC('a', 'b', ' ', ' ')},
      {"wave", MMIO_TOUPPER, mmioFOURCC('W', 'A', 'V', 'E')},
      {"toolong", 0, mmioFOURCC('t', 'o', 'o', 'l')},
      {"", 0, mmioFOURCC(' ', ' ', ' ', ' ')},
  };
  for (const Case& c : cases) EXPECT_EQ(mmioStringToFOURCCA(c.text, c.flags), c.want) << c.text;
  // The first character is the low byte, so a code reads in file order.
  EXPECT_EQ(FOURCC_RIFF, 0x46464952u);
}

// Random reads, writes and seeks against a plain model of the file, with
// buffers smaller and larger than the pieces and without a buffer.
TEST(MmioBuffered, RandomOperationsMatchAModel) {
  struct Config {
    const char* name;
    DWORD flags;
    LONG buffer;
  } configs[] = {
      {"buffer 16", MMIO_ALLOCBUF, 16},
      {"buffer 8192", MMIO_ALLOCBUF, 0},
      {"unbuffered", 0, 0},
  };
  for (const Config& cfg : configs) {
    ScratchDir dir;
    std::string path = dir.file("r.bin");
    HMMIO h = OpenFile(path, MMIO_CREATE | MMIO_READWRITE | cfg.flags, cfg.buffer);
    ASSERT_NE(h, nullptr) << cfg.name;
    std::string model;
    size_t pos = 0;
    // The operations depend only on this seed and the model, so each configuration runs the same
    // sequence and a difference points at the buffering.
    std::mt19937 rng(7);
    for (int step = 0; step < 3000; ++step) {
      int op = (int)(rng() % 4);
      // About one piece in three can reach 199 bytes and the rest stay below 20. With the 16-byte
      // buffer some fit inside it and others span several fills; a length of 0 occurs too.
      size_t n = rng() % 3 == 0 ? rng() % 200 : rng() % 20;
      if (op == 0) {
        std::string data = Pattern(n, (unsigned)step);
        ASSERT_EQ(mmioWrite(h, data.data(), (LONG)n), (LONG)n) << cfg.name << " step " << step;
        // The position never lies past the model's end, so a write leaves no gap. With size 10,
        // position 8 and 5 bytes, the model grows to 13 and its last 2 old bytes are replaced.
        if (model.size() < pos + n) model.resize(pos + n, 0);
        model.replace(pos, n, data);
        pos += n;
      } else if (op == 1) {
        std::string got(n, '?');
        LONG r = mmioRead(h, got.data(), (LONG)n);
        // A read is cut at the end of the file: with size 10, position 8 and 5 bytes wanted, 2
        // come back. At the end itself the answer is 0, not an error.
        size_t want = pos < model.size() ? std::min(n, model.size() - pos) : 0;
        ASSERT_EQ(r, (LONG)want) << cfg.name << " step " << step;
        EXPECT_EQ(got.substr(0, want), model.substr(pos, want)) << cfg.name << " step " << step;
        pos += want;
      } else if (op == 2) {
        // The + 1 lets the end itself be chosen, where the next write appends and the next read
        // gets nothing.
        size_t target = model.empty() ? 0 : rng() % (model.size() + 1);
        ASSERT_EQ(mmioSeek(h, (LONG)target, SEEK_SET), (LONG)target);
        pos = target;
      } else {
        LONG back = (LONG)(rng() % (model.size() + 1));
        // The end has to count bytes that still wait in the buffer, or the answer would fall short
        // of the model.
        ASSERT_EQ(mmioSeek(h, -back, SEEK_END), (LONG)(model.size() - back)) << cfg.name << " step " << step;
        pos = model.size() - back;
      }
      // Moving by 0 only asks for the position, so a drift is caught at the step that caused it.
      ASSERT_EQ(mmioSeek(h, 0, SEEK_CUR), (LONG)pos);
    }
    // Closing writes out what the buffer still holds, so the file may be compared only afterwards.
    EXPECT_EQ(mmioClose(h, 0), 0u);
    EXPECT_EQ(ReadFileBytes(path), model) << cfg.name;
  }
}

TEST(MmioBuffered, AccessModesAreKept) {
  ScratchDir dir;
  std::string path = dir.file("m.bin");
  WriteFileBytes(path, "abcdef");
  HMMIO r = OpenFile(path, MMIO_READ | MMIO_ALLOCBUF);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(mmioWrite(r, "x", 1), -1);
  char buf[8] = {};
  // The first read asks for 8 bytes and gets the 6 that exist; the next gets 0. An error is -1, so
  // the two can be told apart.
  EXPECT_EQ(mmioRead(r, buf, 8), 6);
  EXPECT_EQ(mmioRead(r, buf, 8), 0);
  EXPECT_EQ(mmioClose(r, 0), 0u);

  HMMIO w = OpenFile(path, MMIO_WRITE | MMIO_ALLOCBUF);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(mmioRead(w, buf, 1), -1);
  // Opening without MMIO_CREATE keeps the content.
  EXPECT_EQ(mmioSeek(w, 2, SEEK_SET), 2);
  EXPECT_EQ(mmioWrite(w, "ZZ", 2), 2);
  EXPECT_EQ(mmioClose(w, 0), 0u);
  EXPECT_EQ(ReadFileBytes(path), "abZZef");
  EXPECT_EQ(mmioSeek(w, 0, SEEK_SET), -1);  // a closed handle is refused
}

TEST(MmioBuffered, DirectBufferAccess) {
  ScratchDir dir;
  std::string path = dir.file("d.bin");
  HMMIO h = OpenFile(path, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF, 64);
  ASSERT_NE(h, nullptr);
  MMIOINFO info{};
  // From here the local copy carries the position. The handle learns of it only when the copy is
  // given back through mmioAdvance or mmioSetInfo.
  ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
  // The values repeat every 251 bytes, which does not line up with the 64-byte buffer, so a block
  // that is repeated or misplaced shows up.
  for (int i = 0; i < 1000; ++i) {
    if (info.pchNext == info.pchEndWrite) {
      // Storing through pchNext tells the handle nothing. Without this flag the advance would not
      // know that the buffer must be written out before it is reused.
      info.dwFlags |= MMIO_DIRTY;
      ASSERT_EQ(mmioAdvance(h, &info, MMIO_WRITE), 0u);
    }
    *info.pchNext++ = (char)(i % 251);
  }
  // 1000 bytes are 15 buffers of 64 and 40 more, so the last part never fills the buffer and has
  // to be marked and handed back here.
  info.dwFlags |= MMIO_DIRTY;
  ASSERT_EQ(mmioSetInfo(h, &info, 0), 0u);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 1000);

  ASSERT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
  // The seek may have moved or refilled the buffer, so the old pointers must not be used for
  // reading.
  ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
  int count = 0;
  bool same = true;
  for (;;) {
    if (info.pchNext == info.pchEndRead) {
      ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), 0u);
      // An advance at the end of the file succeeds but brings no bytes. The pointers being still
      // equal is the only sign to stop.
      if (info.pchNext == info.pchEndRead) break;
    }
    same = same && (unsigned char)*info.pchNext++ == (unsigned char)(count % 251);
    ++count;
  }
  EXPECT_EQ(count, 1000);
  EXPECT_TRUE(same);
  ASSERT_EQ(mmioSetInfo(h, &info, 0), 0u);
  // Pointers outside the buffer are refused.
  info.pchNext = info.pchEndWrite + 1;
  EXPECT_NE(mmioSetInfo(h, &info, 0), 0u);
  // The refused pointers left the handle usable, so it still closes normally and the file is
  // intact.
  EXPECT_EQ(mmioClose(h, 0), 0u);
  std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 1000u);
  // 999 - 3 * 251 = 246, which is negative in a signed char, hence the cast.
  EXPECT_EQ((unsigned char)bytes[999], 999 % 251);
}

TEST(MmioBuffered, SetBufferKeepsPositionAndData) {
  ScratchDir dir;
  std::string path = dir.file("s.bin");
  HMMIO h = OpenFile(path, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF, 32);
  ASSERT_NE(h, nullptr);
  std::string data = Pattern(100, 3);
  ASSERT_EQ(mmioWrite(h, data.data(), 50), 50);
  // Up to 32 of the 50 bytes may still be in the buffer, so the change has to write them out
  // before letting it go.
  ASSERT_EQ(mmioSetBuffer(h, nullptr, 0, 0), 0u);  // unbuffered from here
  ASSERT_EQ(mmioWrite(h, data.data() + 50, 20), 20);
  char mine[16];
  // The handle now works in this local array, which has to live until the handle is closed or
  // given another buffer.
  ASSERT_EQ(mmioSetBuffer(h, mine, sizeof mine, 0), 0u);
  ASSERT_EQ(mmioWrite(h, data.data() + 70, 30), 30);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 100);
  EXPECT_EQ(mmioClose(h, 0), 0u);
  EXPECT_EQ(ReadFileBytes(path), data);
}

TEST(MmioOpen, FlagsThatOpenNothing) {
  ScratchDir dir;
  std::string path = dir.file("e.bin");
  MMIOINFO info{};
  EXPECT_EQ(mmioOpenA(path.c_str(), &info, MMIO_READ), nullptr);
  EXPECT_EQ(info.wErrorRet, (UINT)MMIOERR_FILENOTFOUND);

  // mmioOpenA may write the full name back into its argument, so these calls need a writable array
  // and not c_str().
  char name[128];
  snprintf(name, sizeof name, "%s", path.c_str());
  EXPECT_EQ(mmioOpenA(name, nullptr, MMIO_EXIST), nullptr);
  WriteFileBytes(path, "x");
  // With this flag a non-null answer means only that the file was found. It is no open handle and
  // must not be closed.
  EXPECT_NE(mmioOpenA(name, nullptr, MMIO_EXIST), nullptr);
  // The path was absolute already, so writing the full name back leaves it the same.
  EXPECT_STREQ(name, path.c_str());
  EXPECT_NE(mmioOpenA(name, nullptr, MMIO_DELETE), nullptr);
  EXPECT_EQ(ReadFileBytes(path), "");
  // An empty result above would also fit an empty file; the second deletion failing shows that the
  // file is gone.
  EXPECT_EQ(mmioOpenA(name, nullptr, MMIO_DELETE), nullptr);

  // MMIO_PARSE makes a relative name absolute.
  char rel[128] = "some/name.wav";
  // Only the name is worked on, so the file need not exist.
  ASSERT_NE(mmioOpenA(rel, nullptr, MMIO_PARSE), nullptr);
  EXPECT_EQ(rel[0], '/');
  EXPECT_NE(strstr(rel, "/some/name.wav"), nullptr);

  // MMIO_CREATE truncates an existing file.
  WriteFileBytes(path, "old content");
  HMMIO h = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mmioClose(h, 0), 0u);
  EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(MmioMemory, GrowableFileGrowsByItsStep) {
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.cchBuffer = 16;
  info.adwInfo[0] = 16;
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  std::string data = Pattern(100, 9);
  EXPECT_EQ(mmioWrite(h, data.data(), 60), 60);
  // Growth stops at the first whole step that holds the data: 64 for the first 60 bytes, then 112
  // for all 100.
  EXPECT_EQ(mmioWrite(h, data.data() + 60, 40), 40);
  MMIOINFO now{};
  // Growing may move the buffer, so its address is asked for after the writes.
  ASSERT_EQ(mmioGetInfo(h, &now, 0), 0u);
  EXPECT_EQ(now.cchBuffer, 112);  // 16 grown by whole steps of 16
  EXPECT_EQ(std::string(now.pchBuffer, 100), data);
  // The end of a memory file is the end of its buffer.
  EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 112);
  // 112 is the end and may be reached, but one byte further is refused.
  EXPECT_EQ(mmioSeek(h, 113, SEEK_SET), -1);
  ASSERT_EQ(mmioSeek(h, 10, SEEK_SET), 10);
  char got[20];
  EXPECT_EQ(mmioRead(h, got, 20), 20);
  EXPECT_EQ(std::string(got, 20), data.substr(10, 20));
  EXPECT_EQ(mmioClose(h, 0), 0u);
}

TEST(MmioMemory, CallersBuffer) {
  char buf[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = buf;
  info.cchBuffer = sizeof buf;
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  char got[16] = {};
  // The array starts zeroed and only 8 of its 16 bytes are filled, so the text is terminated for
  // the comparison below.
  EXPECT_EQ(mmioRead(h, got, 16), 8);
  EXPECT_STREQ(got, "abcdefgh");
  // Without a growth step the file stays its buffer: what fits is written.
  ASSERT_EQ(mmioSeek(h, 6, SEEK_SET), 6);
  EXPECT_EQ(mmioWrite(h, "XYZ", 3), 2);
  // Once the buffer is full nothing can be stored, and the answer is -1 instead of a short count
  // of 0.
  EXPECT_EQ(mmioWrite(h, "Q", 1), -1);
  EXPECT_EQ(std::string(buf, 8), "abcdefXY");
  // The buffer is the file itself here, so a request for another size is refused.
  EXPECT_EQ(mmioSetBuffer(h, nullptr, 64, 0), (MMRESULT)MMIOERR_CANNOTWRITE);
  EXPECT_EQ(mmioClose(h, 0), 0u);

  // With a step, the contents move into a grown buffer of the handle and
  // the caller's buffer is never written past its end.
  char small[4] = {'1', '2', '3', '4'};
  char guard[4] = {'g', 'g', 'g', 'g'};
  info = MMIOINFO{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = small;
  info.cchBuffer = sizeof small;
  info.adwInfo[0] = 8;
  h = mmioOpenA(nullptr, &info, MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  // Position 4 is the end of the 4 bytes, so the whole next write needs room that is not there
  // yet.
  ASSERT_EQ(mmioSeek(h, 4, SEEK_SET), 4);
  EXPECT_EQ(mmioWrite(h, "5678", 4), 4);
  MMIOINFO now{};
  ASSERT_EQ(mmioGetInfo(h, &now, 0), 0u);
  // One step of 8 on top of the 4 given bytes is enough for the 8 bytes of content.
  EXPECT_EQ(now.cchBuffer, 12);
  EXPECT_EQ(std::string(now.pchBuffer, 8), "12345678");
  EXPECT_EQ(std::string(guard, 4), "gggg");
  EXPECT_EQ(mmioClose(h, 0), 0u);
}

namespace {

// A procedure over a string that starts its data 100 bytes into the string
// and keeps lDiskOffset as the absolute place: the handle's positions must
// come from what the procedure answers, never from lDiskOffset.
std::string g_store;
std::string g_openedName;
int g_seeks = 0;
// The absolute place is the handle's position plus this, so using one for the other shows up as a
// shift of 100.
constexpr LONG kBase = 100;

// Reads and writes work at the absolute place and move it on. Only the seek message translates: it
// takes the base off, works out the target, and adds the base again while answering the position
// without it.
LRESULT OffsetProc(LPSTR lpinfo, UINT msg, LPARAM a, LPARAM b) {
  auto* info = reinterpret_cast<MMIOINFO*>(lpinfo);
  switch (msg) {
    case MMIOM_OPEN:
      g_openedName = reinterpret_cast<LPCSTR>(a);
      // Creation leaves 100 filler bytes, so the first data byte lands at index 100.
      if (info->dwFlags & MMIO_CREATE) g_store.assign(kBase, '-');
      info->lDiskOffset = kBase;
      return 0;
    case MMIOM_CLOSE: return 0;
    case MMIOM_READ: {
      LONG pos = info->lDiskOffset;
      // The count is cut to what is left: with 110 bytes stored, place 105 and 10 wanted, n is 5.
      // At or past the end it is 0, which also keeps the subtraction from wrapping.
      LONG n = (LONG)std::min<size_t>((size_t)b, pos < (LONG)g_store.size() ? g_store.size() - pos : 0);
      memcpy(reinterpret_cast<char*>(a), g_store.data() + pos, (size_t)n);
      info->lDiskOffset += n;
      return n;
    }
    case MMIOM_WRITE:
    // Nothing is cached behind the string, so a flushing write needs no extra step.
    case MMIOM_WRITEFLUSH: {
      size_t pos = (size_t)info->lDiskOffset;
      if (g_store.size() < pos + (size_t)b) g_store.resize(pos + (size_t)b, 0);
      g_store.replace(pos, (size_t)b, reinterpret_cast<const char*>(a), (size_t)b);
      info->lDiskOffset += (LONG)b;
      return b;
    }
    case MMIOM_SEEK: {
      ++g_seeks;
      LONG rel = info->lDiskOffset - kBase;
      // For SEEK_END the filler is taken off first: 20100 stored bytes and an offset of 0 give
      // 20000.
      LONG target = b == SEEK_SET ? (LONG)a : b == SEEK_CUR ? rel + (LONG)a : (LONG)(g_store.size() - kBase) + (LONG)a;
      // A target before the data is refused before anything is changed, so the place stays as it
      // was.
      if (target < 0) return -1;
      info->lDiskOffset = target + kBase;
      return target;
    }
    // A value unlike the other answers shows that the message reached this procedure and its
    // result came back.
    case MMIOM_USER: return 4242;
    default: return 0;
  }
}

}  // namespace

TEST(MmioProcs, InstalledProcedureServesItsExtension) {
  const FOURCC code = mmioFOURCC('O', 'F', 'S', ' ');
  // Installing, finding and removing answer with the procedure itself, or null when there is none.
  ASSERT_EQ(mmioInstallIOProcA(code, OffsetProc, MMIO_INSTALLPROC | MMIO_GLOBALPROC), OffsetProc);
  EXPECT_EQ(mmioInstallIOProcA(code, nullptr, MMIO_FINDPROC), OffsetProc);

  // The extension before '+' picks the procedure, in any case.
  HMMIO h = mmioOpenA("store.ofs+part", nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  // The procedure gets the whole name, including the part after '+'.
  EXPECT_EQ(g_openedName, "store.ofs+part");
  // More than the default buffer holds, so the data cannot just stay in memory until the close.
  std::string data = Pattern(20000, 5);
  ASSERT_EQ(mmioWrite(h, data.data(), (LONG)data.size()), (LONG)data.size());
  ASSERT_EQ(mmioSeek(h, 5, SEEK_SET), 5);
  char got[10];
  ASSERT_EQ(mmioRead(h, got, 10), 10);
  EXPECT_EQ(std::string(got, 10), data.substr(5, 10));
  EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 20000);
  EXPECT_EQ(mmioSendMessage(h, MMIOM_USER, 0, 0), 4242);
  EXPECT_EQ(mmioClose(h, 0), 0u);
  EXPECT_EQ(g_store.substr(kBase), data);
  EXPECT_GT(g_seeks, 0);

  // The installation is not tied to a handle, so it is undone here and later opens by this
  // extension no longer reach the procedure.
  EXPECT_EQ(mmioInstallIOProcA(code, OffsetProc, MMIO_REMOVEPROC), OffsetProc);
  EXPECT_EQ(mmioInstallIOProcA(code, nullptr, MMIO_FINDPROC), nullptr);
  // Without its procedure the name is an ordinary (missing) file.
  MMIOINFO info{};
  EXPECT_EQ(mmioOpenA("store.ofs+part", &info, MMIO_READ), nullptr);
  EXPECT_EQ(info.wErrorRet, (UINT)MMIOERR_FILENOTFOUND);
  // A code that nobody installed cannot be opened by name of code.
  info = MMIOINFO{};
  // Naming the code directly leaves no fallback to a disk file, hence a different error from the
  // missing file above.
  info.fccIOProc = code;
  EXPECT_EQ(mmioOpenA("x", &info, MMIO_READ), nullptr);
  EXPECT_EQ(info.wErrorRet, (UINT)MMIOERR_CANNOTOPEN);
}

TEST(MmioProcs, BuiltInProceduresCanBeFoundAndRename) {
  LPMMIOPROC dos = mmioInstallIOProcA(FOURCC_DOS, nullptr, MMIO_FINDPROC);
  ASSERT_NE(dos, nullptr);
  EXPECT_NE(mmioInstallIOProcA(FOURCC_MEM, nullptr, MMIO_FINDPROC), nullptr);
  // Removal is refused for the built-in disk procedure, and the rename below still relies on it.
  EXPECT_EQ(mmioInstallIOProcA(FOURCC_DOS, dos, MMIO_REMOVEPROC), nullptr);

  ScratchDir dir;
  std::string a = dir.file("a.bin"), b = dir.file("b.bin");
  WriteFileBytes(a, "payload");
  EXPECT_EQ(mmioRenameA(a.c_str(), b.c_str(), nullptr, 0), 0u);
  EXPECT_EQ(ReadFileBytes(b), "payload");
  // The source no longer exists after the first rename, so the second one has to report an error.
  EXPECT_NE(mmioRenameA(a.c_str(), b.c_str(), nullptr, 0), 0u);
}

TEST(MmioMemory, GlobalBlockGrowsInPlaceOfItsHandle) {
  HGLOBAL block = GlobalAlloc(GHND, 8);
  ASSERT_NE(block, nullptr);
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = static_cast<HPSTR>(GlobalLock(block));
  info.cchBuffer = 8;
  info.adwInfo[0] = 8;
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  std::string data = Pattern(20, 4);
  // 20 bytes do not fit into 8, so the block grows by two steps of 8 to 24. The address locked
  // before may be stale from here on, but the block's handle stays good.
  EXPECT_EQ(mmioWrite(h, data.data(), 20), 20);
  EXPECT_EQ(mmioClose(h, 0), 0u);
  // The caller's block now holds the whole file.
  EXPECT_EQ(GlobalSize(block), 24u);
  GlobalUnlock(block);
  // The block is locked again to get its present address.
  auto* p = static_cast<char*>(GlobalLock(block));
  EXPECT_EQ(std::string(p, 20), data);
  GlobalUnlock(block);
  // GlobalFree answers null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(block), nullptr);
}
