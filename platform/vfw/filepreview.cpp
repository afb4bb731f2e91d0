// The file dialogs with a movie preview.
#include "platform/vfw/filepreview.h"

#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "platform/vfw/vfw.h"

namespace {

// In pixels: the size of the preview control and also the largest bitmap FirstFrame makes.
constexpr int kBoxWidth = 128;
constexpr int kBoxHeight = 96;
constexpr int kMargin = 8;

// One preview run: the caller's structure and hook, and the box.
struct PreviewRun {
  OPENFILENAMEA* caller = nullptr;
  // Null unless the caller set OFN_ENABLEHOOK, so a stale lpfnHook is never called.
  LPOFNHOOKPROC callerHook = nullptr;
  HWND dialog = nullptr;
  // Null until CDN_INITDONE arrives; SetPicture tolerates that.
  HWND box = nullptr;
  // Owned by the run: SetPicture deletes it when replacing it, and Run deletes the last one.
  HBITMAP picture = nullptr;
  // The last path tried, kept even when it gave no picture.
  std::string shown;
};
// How PreviewHook finds its run; null when no preview dialog is open.
PreviewRun* gRun = nullptr;

// Takes ownership of `picture`; null empties the box. The control gets the new bitmap before the
// old one is deleted, so it never holds a deleted handle.
void SetPicture(PreviewRun* run, HBITMAP picture) {
  if (run->box) ::SendMessageA(run->box, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(picture));
  if (run->picture) ::DeleteObject(run->picture);
  run->picture = picture;
  if (run->box) ::InvalidateRect(run->box, nullptr, TRUE);
}

// The first frame of the movie's video stream, fitted into the box with its
// proportions kept; null when the file is no movie we can decode.
HBITMAP FirstFrame(const std::string& path) {
  PAVIFILE file = nullptr;
  if (path.empty() || AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) != 0 || !file) return nullptr;
  HBITMAP out = nullptr;
  PAVISTREAM stream = nullptr;
  if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == 0 && stream) {
    if (PGETFRAME frames = AVIStreamGetFrameOpen(stream, nullptr)) {
      // The frame is a packed DIB whose memory belongs to `frames`, so it has to be drawn before
      // AVIStreamGetFrameClose.
      const auto* header = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, AVIStreamStart(stream)));
      const int w = header ? header->biWidth : 0;
      const int h = header ? (header->biHeight < 0 ? -header->biHeight : header->biHeight) : 0;
      if (w > 0 && h > 0) {
        // Width is fitted first, then height if that is too tall: 1920x1080 gives 128x72, while
        // 480x640 gives 128x170 and so becomes 72x96. The products are 64-bit so that large sides
        // can't overflow.
        int cx = kBoxWidth, cy = int((long long)h * kBoxWidth / w);
        if (cy > kBoxHeight) {
          cy = kBoxHeight;
          cx = int((long long)w * kBoxHeight / h);
        }
        // A very flat or narrow frame can round to 0: 20000x10 gives a height of 0, raised to 1
        // here.
        if (cx < 1) cx = 1;
        if (cy < 1) cy = 1;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = cx;
        info.bmiHeader.biHeight = cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = bitmap ? ::CreateCompatibleDC(nullptr) : nullptr;
        if (dc) {
          HGDIOBJ old = ::SelectObject(dc, bitmap);
          ::SetStretchBltMode(dc, COLORONCOLOR);
          const BYTE* pixels = reinterpret_cast<const BYTE*>(header) + header->biSize + header->biClrUsed * 4;
          ::StretchDIBits(dc, 0, 0, cx, cy, 0, 0, w, h, pixels, reinterpret_cast<const BITMAPINFO*>(header),
                          DIB_RGB_COLORS, SRCCOPY);
          ::SelectObject(dc, old);
          ::DeleteDC(dc);
          // Set only once the frame is drawn; on every other path the result stays null. The
          // caller owns the bitmap.
          out = bitmap;
        } else if (bitmap) {
          ::DeleteObject(bitmap);
        }
      }
      AVIStreamGetFrameClose(frames);
    }
    AVIStreamRelease(stream);
  }
  AVIFileRelease(file);
  return out;
}

void ShowSelection(PreviewRun* run) {
  char path[4096] = "";
  LRESULT n = ::SendMessageA(run->dialog, CDM_GETFILEPATH, sizeof path, LPARAM(path));
  std::string chosen = n > 0 && n <= LRESULT(sizeof path) ? std::string(path) : std::string();
  // Repeated notices for the same file don't open and decode it again.
  if (chosen == run->shown) return;
  run->shown = chosen;
  // A folder or an undecodable file yields null, which clears the previous picture.
  SetPicture(run, FirstFrame(chosen));
}

// The box to the right of the dialog's controls; the dialog grows to hold it.
void MakeBox(PreviewRun* run) {
  // The client area places the box, while the outer size is what grows: by 128 + 2 x 8 = 144
  // pixels.
  RECT client{}, outer{};
  ::GetClientRect(run->dialog, &client);
  ::GetWindowRect(run->dialog, &outer);
  run->box = ::CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE | SS_SUNKEN,
                               client.right + kMargin, kMargin, kBoxWidth, kBoxHeight, run->dialog,
                               reinterpret_cast<HMENU>(IDC_MOVIEPREVIEW), nullptr, nullptr);
  // A bitmap static fits itself to its picture: keep the box's size.
  if (run->box) ::SetWindowPos(run->box, nullptr, 0, 0, kBoxWidth, kBoxHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(run->dialog, nullptr, 0, 0, outer.right - outer.left + kBoxWidth + 2 * kMargin,
                 outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT_PTR PreviewHook(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  PreviewRun* run = gRun;
  if (run) {
    // An Explorer-style hook gets a child page; the file dialog itself is its parent.
    if (message == WM_INITDIALOG) run->dialog = ::GetParent(page);
    if (message == WM_NOTIFY && lParam) {
      const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr->code == CDN_INITDONE && !run->box) MakeBox(run);
      if (hdr->code == CDN_SELCHANGE) ShowSelection(run);
    }
  }
  // The caller's hook sees every message, including those handled above, and its answer is the one
  // returned.
  if (run && run->callerHook) return run->callerHook(page, message, wParam, lParam);
  return 0;
}

BOOL Run(LPOPENFILENAMEA ofn, bool save) {
  // Without OFN_EXPLORER the hook would not get these notifications, so the plain dialog runs on
  // the caller's own structure.
  if (!ofn || !(ofn->Flags & OFN_EXPLORER)) return save ? GetSaveFileNameA(ofn) : GetOpenFileNameA(ofn);
  PreviewRun run;
  run.caller = ofn;
  run.callerHook = (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr;
  // A shallow copy: the hook is swapped here alone, while the path buffers are still the caller's,
  // so the dialog fills them directly.
  OPENFILENAMEA copy = *ofn;
  copy.Flags |= OFN_ENABLEHOOK;
  copy.lpfnHook = PreviewHook;
  // Saved and put back so that a dialog opened from within another's hook doesn't lose the outer
  // run.
  PreviewRun* outer = gRun;
  gRun = &run;
  const BOOL chosen = save ? GetSaveFileNameA(&copy) : GetOpenFileNameA(&copy);
  gRun = outer;
  if (run.picture) ::DeleteObject(run.picture);
  // What the dialog answers goes back to the caller's structure.
  ofn->nFilterIndex = copy.nFilterIndex;
  ofn->nFileOffset = copy.nFileOffset;
  ofn->nFileExtension = copy.nFileExtension;
  // All flags come from the dialog except OFN_ENABLEHOOK, which keeps the caller's setting.
  ofn->Flags = (copy.Flags & ~DWORD(OFN_ENABLEHOOK)) | (ofn->Flags & OFN_ENABLEHOOK);
  return chosen;
}

}  // namespace

BOOL GetOpenFileNamePreviewA(LPOPENFILENAMEA ofn) { return Run(ofn, false); }
BOOL GetSaveFileNamePreviewA(LPOPENFILENAMEA ofn) { return Run(ofn, true); }

// The handle still belongs to the running dialog: callers must not delete it, and the next
// selection change may.
HBITMAP FilePreviewBitmap(HWND dialog) {
  HWND box = dialog ? ::GetDlgItem(dialog, IDC_MOVIEPREVIEW) : nullptr;
  return box ? reinterpret_cast<HBITMAP>(::SendMessageA(box, STM_GETIMAGE, IMAGE_BITMAP, 0)) : nullptr;
}
