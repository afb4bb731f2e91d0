// Handles, the procedure table, opening and closing.
#include "platform/mmio/mmio.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/kernel/fileapi.h"
#include "platform/mmio/mmfile.h"

namespace mmio {

namespace {

// Ties each handle to one I/O procedure, through a table of installed procedures and a set of live
// records. An open chooses the procedure, fills a record and its buffer, sends MMIOM_OPEN and
// enters the record in the live set only when that succeeds. Calls on a handle look it up there
// first; a close flushes, sends MMIOM_CLOSE, takes the record out of the set and then frees it.
// One mutex guards both containers and is never held while a procedure runs.
std::mutex& TableLock() {
  static std::mutex m;
  return m;
}

std::unordered_set<MmioFile*>& LiveFiles() {
  static std::unordered_set<MmioFile*> s;
  return s;
}

struct InstalledProc {
  FOURCC fcc;
  LPMMIOPROC proc;
};

std::vector<InstalledProc>& Procs() {
  static std::vector<InstalledProc> v;
  return v;
}

LPMMIOPROC FindProc(FOURCC fcc) {
  {
    std::lock_guard<std::mutex> lock(TableLock());
    const auto& v = Procs();
    // Installations are appended, so the backward scan meets the newest first, and removing that
    // one uncovers the one before it.
    for (auto it = v.rbegin(); it != v.rend(); ++it)
      if (it->fcc == fcc) return it->proc;
  }
  if (fcc == FOURCC_DOS) return DosIOProc;
  if (fcc == FOURCC_MEM) return MemIOProc;
  return nullptr;
}

// The code named by "name.ext+element": the extension before the last '+',
// in upper case.  0 when the name has no such extension.
FOURCC CompoundCode(LPCSTR name) {
  if (name == nullptr) return 0;
  const char* plus = strrchr(name, '+');
  if (plus == nullptr) return 0;
  const char* dot = nullptr;
  // The walk back stops at a path separator so that a dot in a folder name does not count:
  // "a.b/c+d" gives 0, while "x.ab+e" gives "AB  ".
  for (const char* p = plus; p > name;) {
    --p;
    if (*p == '/' || *p == '\\') break;
    if (*p == '.') {
      dot = p;
      break;
    }
  }
  if (dot == nullptr || dot + 1 == plus) return 0;
  std::string ext(dot + 1, plus);
  return mmioStringToFOURCCA(ext.c_str(), MMIO_TOUPPER);
}

// The procedure that mmioOpen and mmioRename use for a name and an info.
// Null when the info names a code that nobody installed.
LPMMIOPROC ChooseProc(LPCSTR name, LPCMMIOINFO info, FOURCC* fcc) {
  // A procedure given directly wins over any code, and its code is recorded as given, even when it
  // is 0.
  if (info && info->pIOProc) {
    *fcc = info->fccIOProc;
    return info->pIOProc;
  }
  if (info && info->fccIOProc) {
    *fcc = info->fccIOProc;
    return FindProc(info->fccIOProc);
  }
  FOURCC code = CompoundCode(name);
  if (code) {
    // An extension that no procedure serves leaves the name to the file
    // procedure, which then looks for a file of that whole name.
    if (LPMMIOPROC p = FindProc(code)) {
      *fcc = code;
      return p;
    }
  }
  *fcc = FOURCC_DOS;
  return DosIOProc;
}

// The absolute form of a path: the current folder before a relative name,
// '\' turned into '/'.  Nothing else is resolved.
std::string AbsolutePath(LPCSTR name) {
  std::string s = name;
  for (char& c : s)
    if (c == '\\') c = '/';
  if (!s.empty() && s[0] == '/') return s;
  char cwd[4096];
  DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
  // Without a usable current folder the relative name comes back with only its slashes changed.
  if (n == 0 || n >= sizeof cwd) return s;
  std::string out = cwd;
  if (out.empty() || out.back() != '/') out += '/';
  return out + s;
}

// The name buffers of MMIO_PARSE and MMIO_EXIST hold 128 bytes.
constexpr size_t kNameBufferSize = 128;

bool WriteBackName(LPCSTR name, const std::string& full) {
  // The end byte counts too: a path of 127 characters fits, one of 128 does not and leaves the
  // name untouched.
  if (full.size() + 1 > kNameBufferSize) return false;
  memcpy(const_cast<char*>(name), full.c_str(), full.size() + 1);
  return true;
}

HMMIO Answer(bool ok) { return ok ? (HMMIO)(UINT_PTR)TRUE : nullptr; }

}  // namespace

// Only the pointer's value is compared, so a stale or made-up handle is never dereferenced. The
// lock ends on return and does not hold the record: no other thread may close the handle while the
// caller still uses it.
MmioFile* Lookup(HMMIO h) {
  auto* f = reinterpret_cast<MmioFile*>(h);
  std::lock_guard<std::mutex> lock(TableLock());
  return LiveFiles().count(f) ? f : nullptr;
}

LRESULT Send(MmioFile* f, UINT msg, LPARAM a, LPARAM b) {
  if (f->info.pIOProc == nullptr) return 0;
  return f->info.pIOProc(reinterpret_cast<LPSTR>(&f->info), msg, a, b);
}

}  // namespace mmio

using mmio::MmioFile;

FOURCC mmioStringToFOURCCA(LPCSTR sz, UINT uFlags) {
  char c[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; sz && i < 4 && sz[i]; ++i) {
    c[i] = sz[i];
    // The cast keeps characters above 127 from reaching toupper as negative values.
    if (uFlags & MMIO_TOUPPER) c[i] = (char)toupper((unsigned char)c[i]);
  }
  return mmioFOURCC(c[0], c[1], c[2], c[3]);
}

LPMMIOPROC mmioInstallIOProcA(FOURCC fccIOProc, LPMMIOPROC pIOProc, DWORD dwFlags) {
  if (dwFlags & MMIO_INSTALLPROC) {
    if (pIOProc == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(mmio::TableLock());
    mmio::Procs().push_back({fccIOProc, pIOProc});
    return pIOProc;
  }
  if (dwFlags & MMIO_REMOVEPROC) {
    // Removes the latest installation of the code (of that procedure when
    // one is given); the built-in procedures cannot be removed.
    std::lock_guard<std::mutex> lock(mmio::TableLock());
    auto& v = mmio::Procs();
    for (size_t i = v.size(); i-- > 0;) {
      if (v[i].fcc == fccIOProc && (pIOProc == nullptr || v[i].proc == pIOProc)) {
        LPMMIOPROC p = v[i].proc;
        // Erasing keeps the order of the rest, which FindProc relies on. Open handles are not
        // affected, since each record has its own copy of the procedure pointer.
        v.erase(v.begin() + (ptrdiff_t)i);
        return p;
      }
    }
    return nullptr;
  }
  // FindProc takes the table lock itself, and the mutex is not recursive, so the lock must not be
  // held here.
  if (dwFlags & MMIO_FINDPROC) return mmio::FindProc(fccIOProc);
  return nullptr;
}

HMMIO mmioOpenA(LPCSTR szFilename, LPMMIOINFO lpmmioinfo, DWORD dwOpenFlags) {
  // Reports an error but frees nothing: a path that has already made the record deletes it before
  // calling this.
  auto fail = [&](UINT err) -> HMMIO {
    if (lpmmioinfo) lpmmioinfo->wErrorRet = err;
    return nullptr;
  };
  if (lpmmioinfo) lpmmioinfo->wErrorRet = 0;

  if (dwOpenFlags & MMIO_PARSE) {
    if (szFilename == nullptr || *szFilename == 0) return mmio::Answer(false);
    return mmio::Answer(mmio::WriteBackName(szFilename, mmio::AbsolutePath(szFilename)));
  }

  FOURCC fcc = 0;
  LPMMIOPROC proc = mmio::ChooseProc(szFilename, lpmmioinfo, &fcc);
  if (proc == nullptr) return fail(MMIOERR_CANNOTOPEN);
  // The procedure decides this, not the code: one installed over "MEM " gets an ordinary handle
  // and is asked for data.
  bool memory = proc == mmio::MemIOProc;

  auto* f = new MmioFile();
  MMIOINFO& info = f->info;
  if (lpmmioinfo) {
    memcpy(info.adwInfo, lpmmioinfo->adwInfo, sizeof info.adwInfo);
    info.dwReserved1 = lpmmioinfo->dwReserved1;
    info.dwReserved2 = lpmmioinfo->dwReserved2;
    info.lDiskOffset = lpmmioinfo->lDiskOffset;
    info.htask = lpmmioinfo->htask;
  }
  // Nothing is buffered yet, so a dirty mark passed in by the caller is dropped.
  info.dwFlags = dwOpenFlags & ~(DWORD)MMIO_DIRTY;
  info.fccIOProc = fcc;
  info.pIOProc = proc;
  info.hmmio = reinterpret_cast<HMMIO>(f);

  if (dwOpenFlags & (MMIO_DELETE | MMIO_EXIST)) {
    // The procedure answers these without opening anything; a procedure of
    // another kind that did open a file for MMIO_EXIST is closed again.
    bool ok = !memory && szFilename != nullptr && *szFilename != 0 &&
              mmio::Send(f, MMIOM_OPEN, (LPARAM)szFilename, 0) == 0;
    if (ok && (dwOpenFlags & MMIO_EXIST)) {
      // The answer stays TRUE even when the absolute path is too long to be written back.
      if (proc != mmio::DosIOProc) mmio::Send(f, MMIOM_CLOSE, 0, 0);
      else mmio::WriteBackName(szFilename, mmio::AbsolutePath(szFilename));
    }
    delete f;
    return mmio::Answer(ok);
  }

  LONG cch = lpmmioinfo ? lpmmioinfo->cchBuffer : 0;
  HPSTR given = lpmmioinfo ? lpmmioinfo->pchBuffer : nullptr;
  if (cch < 0) {
    delete f;
    return fail(MMIOERR_OUTOFMEMORY);
  }
  // The default size is not applied here because the buffer's size is the file's length:
  // MMIO_ALLOCBUF with size 0 opens an empty memory file, where another file would get 8192 bytes.
  if (memory) {
    f->memory = true;
    if (given == nullptr && !(dwOpenFlags & MMIO_ALLOCBUF)) {
      delete f;
      return fail(MMIOERR_CANNOTOPEN);
    }
  } else if (given == nullptr && (dwOpenFlags & MMIO_ALLOCBUF) && cch == 0) {
    cch = MMIO_DEFAULTBUFFER;
  }
  // A caller's buffer is preferred even with MMIO_ALLOCBUF, and ownsBuffer stays false so that
  // closing does not free it.
  if (given && cch > 0) {
    info.pchBuffer = given;
  } else if ((dwOpenFlags & MMIO_ALLOCBUF) && cch > 0) {
    info.pchBuffer = static_cast<HPSTR>(calloc((size_t)cch, 1));
    if (info.pchBuffer == nullptr) {
      delete f;
      return fail(MMIOERR_OUTOFMEMORY);
    }
    f->ownsBuffer = true;
  } else {
    cch = 0;
  }
  info.cchBuffer = cch;
  info.pchNext = info.pchBuffer;
  info.pchEndWrite = info.pchBuffer + cch;
  // A memory file of 100 bytes can be read to byte 100 at once; any other file starts with nothing
  // to read, which makes the first read go to the procedure.
  info.pchEndRead = memory ? info.pchEndWrite : info.pchBuffer;
  // procPos is 0 too, so the first transfer at 0 sends no seek: a procedure must open its file at
  // the start.
  info.lBufOffset = 0;
  if (memory) info.lDiskOffset = 0;

  LRESULT r = mmio::Send(f, MMIOM_OPEN, (LPARAM)szFilename, 0);
  if (r != 0) {
    if (f->ownsBuffer) free(info.pchBuffer);
    delete f;
    return fail((UINT)r);
  }
  {
    std::lock_guard<std::mutex> lock(mmio::TableLock());
    mmio::LiveFiles().insert(f);
  }
  return info.hmmio;
}

MMRESULT mmioClose(HMMIO hmmio, UINT uFlags) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  // The flush comes first because the procedure needs its file still open to write. A failure here
  // does not stop the close, and its error is kept over a later one.
  MMRESULT err = mmio::FlushBuffer(f, MMIOM_WRITEFLUSH) ? 0 : MMIOERR_CANNOTWRITE;
  LRESULT r = mmio::Send(f, MMIOM_CLOSE, (LPARAM)uFlags, 0);
  if (err == 0 && r != 0) err = (MMRESULT)r;
  {
    std::lock_guard<std::mutex> lock(mmio::TableLock());
    mmio::LiveFiles().erase(f);
  }
  if (f->ownsBuffer) free(f->info.pchBuffer);
  delete f;
  return err;
}

LRESULT mmioSendMessage(HMMIO hmmio, UINT uMsg, LPARAM lParam1, LPARAM lParam2) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  // This bypasses the buffer: nothing is flushed first, and procPos is not updated.
  return mmio::Send(f, uMsg, lParam1, lParam2);
}

MMRESULT mmioRenameA(LPCSTR szFilename, LPCSTR szNewFilename, LPCMMIOINFO lpmmioinfo, DWORD) {
  if (szFilename == nullptr || szNewFilename == nullptr) return MMSYSERR_INVALPARAM;
  FOURCC fcc = 0;
  LPMMIOPROC proc = mmio::ChooseProc(szFilename, lpmmioinfo, &fcc);
  if (proc == nullptr) return MMIOERR_CANNOTOPEN;
  // The procedure works on a local copy, so what it changes there does not reach the caller's
  // info.
  MMIOINFO info{};
  if (lpmmioinfo) info = *lpmmioinfo;
  info.fccIOProc = fcc;
  info.pIOProc = proc;
  return (MMRESULT)proc(reinterpret_cast<LPSTR>(&info), MMIOM_RENAME, (LPARAM)szFilename,
                        (LPARAM)szNewFilename);
}
