// The movie window over the "avivideo" player.  Each window keeps one
// device under an alias of its own; the frames the player hands on while
// playing are drawn straight into the window and paced by the movie's rate.
#include "platform/vfw/mciwnd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "platform/vfw/vfw.h"

namespace {

struct Movie {
  HWND hwnd = nullptr;
  DWORD style = 0;
  MCIDEVICEID device = 0;
  LONG length = 0;
  LONG position = 0;
  LONG width = 0, height = 0;
  DWORD rate = 15, scale = 1;  // frames per second = rate / scale
  LONG mode = MCI_MODE_NOT_READY;
  DWORD lastError = 0;
  // While playing: when the first frame was shown and which it was.
  ULONGLONG playStart = 0;
  LONG playFrom = 0;
};

std::vector<Movie*> gMovies;
unsigned gNextAlias = 1;

Movie* ByWindow(HWND hwnd) {
  for (Movie* m : gMovies)
    if (m->hwnd == hwnd) return m;
  return nullptr;
}

Movie* ByDevice(MCIDEVICEID id) {
  if (!id) return nullptr;
  for (Movie* m : gMovies)
    if (m->device == id) return m;
  return nullptr;
}

void Notify(Movie* m, DWORD flag, UINT message, LPARAM value) {
  if (!(m->style & flag)) return;
  HWND parent = ::GetParent(m->hwnd);
  if (parent) ::SendMessageA(parent, message, (WPARAM)m->hwnd, value);
}

void SetMode(Movie* m, LONG mode) {
  if (m->mode == mode) return;
  m->mode = mode;
  Notify(m, MCIWNDF_NOTIFYMODE, MCIWNDM_NOTIFYMODE, mode);
}

DWORD Fail(Movie* m, DWORD error) {
  m->lastError = error;
  if (error) Notify(m, MCIWNDF_NOTIFYERROR, MCIWNDM_NOTIFYERROR, (LPARAM)error);
  return error;
}

// Draws a packed bottom-up DIB over the client area, black without one.
void DrawFrame(HWND hwnd, HDC dc, const void* packedDib) {
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(packedDib);
  if (!header || header->biWidth <= 0 || header->biHeight == 0) {
    ::PatBlt(dc, 0, 0, client.right, client.bottom, BLACKNESS);
    return;
  }
  const int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  const auto* bits = static_cast<const uint8_t*>(packedDib) + header->biSize;
  ::StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, w, h, bits,
                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
}

void CloseDevice(Movie* m) {
  if (m->device) mciSendCommandA(m->device, MCI_CLOSE, 0, 0);
  m->device = 0;
  m->length = m->position = 0;
  m->width = m->height = 0;
  m->mode = MCI_MODE_NOT_READY;
}

DWORD Open(Movie* m, LPCSTR file) {
  CloseDevice(m);
  if (!file || !*file) return Fail(m, MCIERR_MISSING_PARAMETER);
  const std::string alias = "mciwnd" + std::to_string(gNextAlias++);
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "avivideo";
  open.lpstrElementName = file;
  open.lpstrAlias = alias.c_str();
  const MCIERROR error =
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS, (DWORD_PTR)&open);
  if (error) return Fail(m, error);
  m->device = open.wDeviceID;
  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_LENGTH;
  if (mciSendCommandA(m->device, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&status) == 0) m->length = (LONG)status.dwReturn;
  if (const auto* header = static_cast<const BITMAPINFOHEADER*>(VfwMciCurrentFrame(m->device))) {
    m->width = header->biWidth;
    m->height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  }
  // The rate is the video stream's own; the player does not report it.
  PAVIFILE avi = nullptr;
  if (AVIFileOpenA(&avi, file, OF_READ, nullptr) == AVIERR_OK) {
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
      AVISTREAMINFOA info{};
      if (AVIStreamInfoA(stream, &info, sizeof info) == AVIERR_OK && info.dwRate && info.dwScale) {
        m->rate = info.dwRate;
        m->scale = info.dwScale;
      }
      AVIStreamRelease(stream);
    }
    AVIFileRelease(avi);
  }
  if (m->style & MCIWNDF_SHOWNAME) ::SetWindowTextA(m->hwnd, file);
  if (!(m->style & MCIWNDF_NOAUTOSIZEWINDOW) && m->width > 0 && m->height > 0) {
    RECT window{}, client{};
    ::GetWindowRect(m->hwnd, &window);
    ::GetClientRect(m->hwnd, &client);
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    ::SetWindowPos(m->hwnd, nullptr, 0, 0, m->width + frameX, m->height + frameY,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m->lastError = 0;
  SetMode(m, MCI_MODE_STOP);
  ::InvalidateRect(m->hwnd, nullptr, FALSE);
  return 0;
}

// The time of frame k of the play that began at playFrom, in ms from its start.
ULONGLONG FrameTime(const Movie* m, LONG k) {
  return (ULONGLONG)(k - m->playFrom) * 1000ull * m->scale / m->rate;
}

void WaitUntil(ULONGLONG due) {
  const ULONGLONG now = GetTickCount64();
  if (due > now) Sleep((DWORD)std::min<ULONGLONG>(due - now, 10000));
}

DWORD Play(Movie* m) {
  if (!m->device || m->length <= 0) return Fail(m, MCIERR_INVALID_DEVICE_ID);
  // A movie at its end starts over.
  const LONG from = m->position >= m->length - 1 && m->length > 1 ? 0 : m->position;
  const HWND hwnd = m->hwnd;
  m->playFrom = from;
  m->playStart = GetTickCount64();
  SetMode(m, MCI_MODE_PLAY);
  MCI_PLAY_PARMS play{};
  play.dwFrom = (DWORD)from;
  const MCIERROR error = mciSendCommandA(m->device, MCI_PLAY, MCI_FROM, (DWORD_PTR)&play);
  // The window may have gone while its frames were shown.
  if (ByWindow(hwnd) != m) return error;
  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_POSITION;
  if (mciSendCommandA(m->device, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&status) == 0)
    m->position = (LONG)status.dwReturn;
  // The last frame stays for its own time.
  if (!error) WaitUntil(m->playStart + FrameTime(m, m->position + 1));
  SetMode(m, MCI_MODE_STOP);
  Notify(m, MCIWNDF_NOTIFYPOS, MCIWNDM_NOTIFYPOS, m->position);
  ::InvalidateRect(m->hwnd, nullptr, FALSE);
  return Fail(m, error);
}

DWORD Seek(Movie* m, LPARAM to) {
  if (!m->device) return Fail(m, MCIERR_INVALID_DEVICE_ID);
  MCI_SEEK_PARMS seek{};
  DWORD flags = MCI_TO;
  if (to == MCIWND_START) flags = MCI_SEEK_TO_START;
  else if (to == MCIWND_END) flags = MCI_SEEK_TO_END;
  else if (to < 0) return Fail(m, MCIERR_OUTOFRANGE);
  else seek.dwTo = (DWORD)to;
  const MCIERROR error = mciSendCommandA(m->device, MCI_SEEK, flags, (DWORD_PTR)&seek);
  if (error) return Fail(m, error);
  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_POSITION;
  if (mciSendCommandA(m->device, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&status) == 0)
    m->position = (LONG)status.dwReturn;
  Notify(m, MCIWNDF_NOTIFYPOS, MCIWNDM_NOTIFYPOS, m->position);
  ::InvalidateRect(m->hwnd, nullptr, FALSE);
  return Fail(m, 0);
}

LRESULT MovieProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Movie* m = ByWindow(hwnd);
  switch (message) {
    case WM_NCCREATE: {
      if (!m) {
        m = new Movie;
        m->hwnd = hwnd;
        gMovies.push_back(m);
      }
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      m->style = cs ? (DWORD)cs->style : 0;
      break;
    }
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      const char* file = cs ? static_cast<const char*>(cs->lpCreateParams) : nullptr;
      if (m && file && *file) Open(m, file);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      if (dc) DrawFrame(hwnd, dc, m && m->device ? VfwMciCurrentFrame(m->device) : nullptr);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY:
      if (m) {
        CloseDevice(m);
        gMovies.erase(std::remove(gMovies.begin(), gMovies.end(), m), gMovies.end());
        delete m;
      }
      break;
    default:
      break;
  }
  if (m) {
    switch (message) {
      case MCI_PLAY: return (LRESULT)Play(m);
      case MCI_STOP:
        if (m->device) SetMode(m, MCI_MODE_STOP);
        return (LRESULT)Fail(m, m->device ? 0 : MCIERR_INVALID_DEVICE_ID);
      case MCI_SEEK: return (LRESULT)Seek(m, lParam);
      case MCI_CLOSE:
        CloseDevice(m);
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
      case MCIWNDM_OPEN: return (LRESULT)Open(m, reinterpret_cast<LPCSTR>(lParam));
      case MCIWNDM_GETDEVICEID: return (LRESULT)m->device;
      case MCIWNDM_GETPOSITION: return (LRESULT)m->position;
      case MCIWNDM_GETLENGTH: return (LRESULT)m->length;
      case MCIWNDM_GETMODE: return (LRESULT)m->mode;
      case MCIWNDM_GETERROR: return (LRESULT)m->lastError;
      default: break;
    }
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

BOOL MCIWndRegisterClass() {
  WNDCLASSA wc{};
  if (::GetClassInfoA(nullptr, MCIWND_WINDOW_CLASS, &wc)) return TRUE;
  wc = WNDCLASSA{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MovieProc;
  wc.hbrBackground = (HBRUSH)::GetStockObject(BLACK_BRUSH);
  wc.lpszClassName = MCIWND_WINDOW_CLASS;
  return ::RegisterClassA(&wc) != 0;
}

HWND MCIWndCreateA(HWND hwndParent, HINSTANCE hInstance, DWORD dwStyle, LPCSTR szFile) {
  if (!MCIWndRegisterClass()) return nullptr;
  if (dwStyle == 0) dwStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  if (hwndParent && !(dwStyle & WS_CHILD)) dwStyle |= WS_CHILD;
  // The window's text is the file's name until it opens (SHOWNAME keeps it).
  return ::CreateWindowExA(0, MCIWND_WINDOW_CLASS, "", dwStyle | WS_CLIPSIBLINGS, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                           240, hwndParent, nullptr, hInstance, const_cast<char*>(szFile));
}

void MCIWndFrameShown(MCIDEVICEID id, LONG frame, const void* packedDib) {
  Movie* m = ByDevice(id);
  if (!m) return;
  m->position = frame;
  WaitUntil(m->playStart + FrameTime(m, frame));
  if (HDC dc = ::GetDC(m->hwnd)) {
    DrawFrame(m->hwnd, dc, packedDib);
    ::ReleaseDC(m->hwnd, dc);
  }
}
