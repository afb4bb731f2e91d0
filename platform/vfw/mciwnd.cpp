// The movie window over the "avivideo" player.  Each window keeps one
// device under an alias of its own.  Playing runs on the window's timer:
// each tick seeks the device to the frame due by the movie's rate and
// draws it; the play bar under the movie follows the position.
#include "platform/vfw/mciwnd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/user/uidraw.h"
#include "platform/vfw/vfw.h"

namespace {

// The window's own timer for playing.
constexpr UINT_PTR kPlayTimer = 1;

// The state of one window. The position and length are copies of the device's values, kept so that
// layout and queries need no command to the player; whatever moves the device must also update the
// position here. A device of 0 means no movie is loaded.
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
  bool timer = false;
  // The pointer's press on the bar: on the button (shown pressed while the
  // pointer stays on it), or dragging the slider's thumb.
  bool buttonDown = false, buttonPressed = false, dragging = false;
};

// Owns the records, from WM_NCCREATE to WM_NCDESTROY. Messages find their record by searching for
// the window handle.
std::vector<Movie*> gMovies;
unsigned gNextAlias = 1;

Movie* ByWindow(HWND hwnd) {
  for (Movie* m : gMovies)
    if (m->hwnd == hwnd) return m;
  return nullptr;
}

// Zero is turned away first, because each window without a movie holds 0 and would otherwise
// match.
Movie* ByDevice(MCIDEVICEID id) {
  if (!id) return nullptr;
  for (Movie* m : gMovies)
    if (m->device == id) return m;
  return nullptr;
}

bool HasBar(const Movie* m) { return !(m->style & MCIWNDF_NOPLAYBAR); }

// The movie's area and the bar's parts, in client coordinates.
struct Layout {
  RECT movie{}, bar{}, button{}, slider{}, thumb{};
};

// Worked out afresh from the client area on each call. Drawing and hit testing both use it, so
// what is drawn and what reacts to the pointer agree without a cached copy to invalidate.
Layout LayoutOf(const Movie* m) {
  Layout l;
  RECT client{};
  ::GetClientRect(m->hwnd, &client);
  l.movie = client;
  // Without a bar its parts stay empty rectangles, and Inside is false for every point of an empty
  // rectangle.
  if (!HasBar(m)) return l;
  // In a window lower than the bar this is 0: the bar takes what there is and the movie area
  // becomes empty, which DrawFrame skips.
  const int barTop = std::max<int>(0, client.bottom - kMCIWndBarHeight);
  l.movie.bottom = barTop;
  l.bar = {0, barTop, client.right, client.bottom};
  l.button = {0, barTop, std::min<int>(kMCIWndBarHeight, client.right), client.bottom};
  l.slider = {l.button.right + kMCIWndSliderInset, barTop, std::max<int>(l.button.right + kMCIWndSliderInset,
                                                                        client.right - kMCIWndSliderInset),
              client.bottom};
  // The distance the thumb's left edge can move, which is the slider's width less the thumb's own.
  const int travel = std::max(0, int(l.slider.right - l.slider.left) - kMCIWndThumbWidth);
  // Zero for a movie of no frames or one frame, which the next line tests to avoid dividing by it.
  const LONG last = m->length > 1 ? m->length - 1 : 0;
  // With a travel of 100 and 11 frames, position 5 gives 100 * 5 / 10 = 50, the middle. The
  // product is 64-bit because a long movie on a wide slider could overflow an int.
  const int offset = last > 0 ? int((int64_t)travel * std::clamp<LONG>(m->position, 0, last) / last) : 0;
  l.thumb = {l.slider.left + offset, barTop + 3, l.slider.left + offset + kMCIWndThumbWidth, client.bottom - 3};
  return l;
}

// The frame under a point of the slider (clamped to the movie).
LONG FrameAt(const Movie* m, int x) {
  const Layout l = LayoutOf(m);
  const LONG last = m->length > 1 ? m->length - 1 : 0;
  const int travel = int(l.slider.right - l.slider.left) - kMCIWndThumbWidth;
  if (last <= 0 || travel <= 0) return 0;
  // Half the thumb's width is taken off so that the thumb centres under the pointer. The division
  // below rounds to nearest: with travel 100, last 10 and along 47 it is (940 + 100) / 200 = 5.
  const int along = std::clamp(x - int(l.slider.left) - kMCIWndThumbWidth / 2, 0, travel);
  // The nearest frame.
  return std::clamp<LONG>(LONG(((int64_t)along * last * 2 + travel) / (2 * travel)), 0, last);
}

// Sent, not posted: the parent handles the message before this returns, and may send commands back
// to the window meanwhile. Callers therefore update the record's fields before notifying.
void Notify(Movie* m, DWORD flag, UINT message, LPARAM value) {
  if (!(m->style & flag)) return;
  HWND parent = ::GetParent(m->hwnd);
  if (parent) ::SendMessageA(parent, message, (WPARAM)m->hwnd, value);
}

// Reports real changes only, so setting the same mode twice tells the parent once. CloseDevice
// writes the mode directly and sends nothing.
void SetMode(Movie* m, LONG mode) {
  if (m->mode == mode) return;
  m->mode = mode;
  Notify(m, MCIWNDF_NOTIFYMODE, MCIWNDM_NOTIFYMODE, mode);
}

// Records a command's outcome and hands it back as the return value. An error of 0 clears the last
// error without notifying, which is why successful commands also end in Fail(m, 0).
DWORD Fail(Movie* m, DWORD error) {
  m->lastError = error;
  if (error) Notify(m, MCIWNDF_NOTIFYERROR, MCIWNDM_NOTIFYERROR, (LPARAM)error);
  return error;
}

// Draws a packed bottom-up DIB over the rectangle, black without one.
void DrawFrame(HDC dc, const RECT& area, const void* packedDib) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  const auto* header = static_cast<const BITMAPINFOHEADER*>(packedDib);
  if (!header || header->biWidth <= 0 || header->biHeight == 0) {
    ::PatBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, BLACKNESS);
    return;
  }
  // A negative height marks a top-down bitmap. The source rectangle needs the plain size, while
  // the header passed along keeps its sign and with it the row order.
  const int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // The pixels follow the header directly, as the player's 24-bit frames carry no colour table.
  const auto* bits = static_cast<const uint8_t*>(packedDib) + header->biSize;
  ::StretchDIBits(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 0, w, h, bits,
                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
}

// The pen has the brush's colour, so the outline merges with the fill. The old objects go back
// into the DC before the new ones are deleted, since GDI objects must not be deleted while
// selected.
void FillPolygon(HDC dc, const POINT* points, int count, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = ::SelectObject(dc, brush);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  ::Polygon(dc, points, count);
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBrush);
  ::DeleteObject(pen);
  ::DeleteObject(brush);
}

void DrawBar(const Movie* m, HDC dc, const Layout& l) {
  if (!HasBar(m) || l.bar.bottom <= l.bar.top) return;
  ::FillRect(dc, &l.bar, ::GetSysColorBrush(COLOR_BTNFACE));
  // Without a playable movie the glyph is greyed; OnButtonDown makes the same test and ignores
  // presses.
  const bool enabled = m->device != 0 && m->length > 0;
  const COLORREF glyph = ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  // The button: raised, sunk while pressed.
  RECT button = l.button;
  ::DrawEdge(dc, &button, m->buttonPressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
  // The glyph moves one pixel down and right with the sunken edge.
  const int shift = m->buttonPressed ? 1 : 0;
  const int cx = (l.button.left + l.button.right) / 2 + shift, cy = (l.button.top + l.button.bottom) / 2 + shift;
  // A quarter of the button's height, so a height of 24 gives 6; at least 2 keeps the glyph
  // visible in a squeezed bar.
  const int r = std::max(2, int(l.button.bottom - l.button.top) / 4);
  // The button shows what a click will do: a square to stop while playing, otherwise a triangle to
  // play.
  if (m->mode == MCI_MODE_PLAY) {
    const POINT square[4] = {{cx - r, cy - r}, {cx + r, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}};
    FillPolygon(dc, square, 4, glyph);
  } else {
    const POINT triangle[3] = {{cx - r + 1, cy - r - 1}, {cx + r + 1, cy}, {cx - r + 1, cy + r + 1}};
    FillPolygon(dc, triangle, 3, glyph);
  }
  // The slider: a sunken channel along the middle and the raised thumb.
  if (l.slider.right - l.slider.left < kMCIWndThumbWidth) return;
  const int mid = (l.bar.top + l.bar.bottom) / 2;
  RECT channel = {l.slider.left, mid - 2, l.slider.right, mid + 2};
  ::DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  RECT thumb = l.thumb;
  ::DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  if (!enabled) {
    RECT inner = l.thumb;
    ::InflateRect(&inner, -3, -3);
    ::FillRect(dc, &inner, ::GetSysColorBrush(COLOR_BTNFACE));
  }
}

// The frame at the position and the bar, drawn now.
void DrawNow(Movie* m) {
  // Paints straight to the window's DC instead of invalidating, so a frame of a play appears at
  // its tick and does not wait for a paint message.
  HDC dc = ::GetDC(m->hwnd);
  if (!dc) return;
  const Layout l = LayoutOf(m);
  DrawFrame(dc, l.movie, m->device ? VfwMciCurrentFrame(m->device) : nullptr);
  DrawBar(m, dc, l);
  ::ReleaseDC(m->hwnd, dc);
}

void DrawBarNow(Movie* m) {
  if (!HasBar(m)) return;
  if (HDC dc = ::GetDC(m->hwnd)) {
    DrawBar(m, dc, LayoutOf(m));
    ::ReleaseDC(m->hwnd, dc);
  }
}

void StopTimer(Movie* m) {
  if (m->timer) ::KillTimer(m->hwnd, kPlayTimer);
  m->timer = false;
}

// Returns the record to its empty state. It is used before each open, on MCI_CLOSE and when the
// window goes away, so it must work with no device open.
void CloseDevice(Movie* m) {
  StopTimer(m);
  if (m->device) mciSendCommandA(m->device, MCI_CLOSE, 0, 0);
  m->device = 0;
  m->length = m->position = 0;
  m->width = m->height = 0;
  m->mode = MCI_MODE_NOT_READY;
}

DWORD Open(Movie* m, LPCSTR file) {
  // The old movie goes first, before the name is even looked at, so a failed open leaves the
  // window empty and not on the previous movie.
  CloseDevice(m);
  if (!file || !*file) return Fail(m, MCIERR_MISSING_PARAMETER);
  // The counter is shared by all windows. Without distinct aliases the player would refuse a
  // second window's device as already open.
  const std::string alias = "mciwnd" + std::to_string(gNextAlias++);
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "avivideo";
  open.lpstrElementName = file;
  open.lpstrAlias = alias.c_str();
  const MCIERROR error =
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS, (DWORD_PTR)&open);
  if (error) {
    ::InvalidateRect(m->hwnd, nullptr, FALSE);
    return Fail(m, error);
  }
  m->device = open.wDeviceID;
  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_LENGTH;
  if (mciSendCommandA(m->device, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&status) == 0) m->length = (LONG)status.dwReturn;
  // The size comes from decoding the frame at the device's position, which is 0 just after
  // opening. If that fails the size stays 0 and the window is not resized.
  if (const auto* header = static_cast<const BITMAPINFOHEADER*>(VfwMciCurrentFrame(m->device))) {
    m->width = header->biWidth;
    m->height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  }
  // The rate is the video stream's own; the player does not report it.
  PAVIFILE avi = nullptr;
  // The file is opened a second time just to read the stream's header, and released again at once.
  // A failure here does not fail the open.
  if (AVIFileOpenA(&avi, file, OF_READ, nullptr) == AVIERR_OK) {
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
      AVISTREAMINFOA info{};
      // Both values serve as divisors, the rate in Play and the scale in Tick, so a zero in either
      // is not taken over.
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
    // The client area takes the movie and the bar under it; the bar keeps
    // room for its button and a usable slider.
    RECT window{}, client{};
    ::GetWindowRect(m->hwnd, &window);
    ::GetClientRect(m->hwnd, &client);
    // The thickness of borders and caption, added back below because SetWindowPos takes the outer
    // size. A window 336 wide with a client width of 320 gives 16.
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    int width = m->width, height = m->height;
    if (HasBar(m)) {
      width = std::max<int>(width, kMCIWndBarHeight * 4);
      height += kMCIWndBarHeight;
    }
    ::SetWindowPos(m->hwnd, nullptr, 0, 0, width + frameX, height + frameY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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

// The device at frame k (within the movie); the window's position follows.
bool SeekDevice(Movie* m, LONG k) {
  MCI_SEEK_PARMS seek{};
  seek.dwTo = (DWORD)k;
  // The position is copied only after the player has accepted the frame, so a refused seek leaves
  // both where they were.
  if (mciSendCommandA(m->device, MCI_SEEK, MCI_TO, (DWORD_PTR)&seek) != 0) return false;
  m->position = k;
  return true;
}

// The timer stops before the parent is told, so no further tick is pending on a play already
// reported as stopped. The bar is redrawn to turn the square back into a triangle.
void EndPlay(Movie* m) {
  StopTimer(m);
  SetMode(m, MCI_MODE_STOP);
  Notify(m, MCIWNDF_NOTIFYPOS, MCIWNDM_NOTIFYPOS, m->position);
  DrawBarNow(m);
}

DWORD Play(Movie* m) {
  if (!m->device || m->length <= 0) return Fail(m, MCIERR_INVALID_DEVICE_ID);
  // A play already running goes on undisturbed and counts as success.
  if (m->mode == MCI_MODE_PLAY) return Fail(m, 0);
  // A movie at its end starts over.
  const LONG from = m->position >= m->length - 1 && m->length > 1 ? 0 : m->position;
  if (!SeekDevice(m, from)) return Fail(m, MCIERR_OUTOFRANGE);
  m->playFrom = from;
  // The clock and the starting frame together are the base from which Tick computes each due
  // frame.
  m->playStart = GetTickCount64();
  // One tick a frame; a tick that comes late shows the frame then due.
  const ULONGLONG period = std::max<ULONGLONG>(1, 1000ull * m->scale / m->rate);
  // At 30 frames a second the period is 1000 / 30 = 33 ms. The upper bound keeps a very slow
  // movie's period from being cut off in the cast.
  m->timer = ::SetTimer(m->hwnd, kPlayTimer, (UINT)std::min<ULONGLONG>(period, 0x7FFFFFFF), nullptr) != 0;
  if (!m->timer) return Fail(m, MCIERR_UNRECOGNIZED_COMMAND);
  SetMode(m, MCI_MODE_PLAY);
  Notify(m, MCIWNDF_NOTIFYPOS, MCIWNDM_NOTIFYPOS, m->position);
  DrawNow(m);
  return Fail(m, 0);
}

// One tick of a play: the frame due now, or the end once the last frame
// has had its time.
void Tick(Movie* m) {
  if (m->mode != MCI_MODE_PLAY || !m->device) {
    StopTimer(m);
    return;
  }
  // Measured from the start of the play rather than by counting ticks, so late or lost ticks do
  // not add up to a drift.
  const ULONGLONG elapsed = GetTickCount64() - m->playStart;
  // At 15 frames a second from frame 10, 400 ms give 10 + 400 * 15 / 1000 = 16. If the next tick
  // comes only at 600 ms, frame 19 is due and 17 and 18 are skipped.
  const ULONGLONG due = (ULONGLONG)m->playFrom + elapsed * m->rate / (1000ull * m->scale);
  // Reached one frame's time after the last frame fell due: 10 frames at 15 a second end at 667
  // ms, though the last was due at 600.
  if (due >= (ULONGLONG)m->length) {
    // A late tick can jump past the last frame, so it is shown before the play ends.
    if (m->position != m->length - 1 && SeekDevice(m, m->length - 1)) DrawNow(m);
    EndPlay(m);
    return;
  }
  // The timer's period is rounded down, so a tick can arrive before the next frame is due; nothing
  // is redrawn or reported then.
  if ((LONG)due == m->position) return;
  if (!SeekDevice(m, (LONG)due)) {
    EndPlay(m);
    return;
  }
  Notify(m, MCIWNDF_NOTIFYPOS, MCIWNDM_NOTIFYPOS, m->position);
  DrawNow(m);
}

// Stopping a movie that is not playing succeeds and changes nothing but the last error.
DWORD Stop(Movie* m) {
  if (!m->device) return Fail(m, MCIERR_INVALID_DEVICE_ID);
  if (m->mode == MCI_MODE_PLAY) EndPlay(m);
  return Fail(m, 0);
}

DWORD Seek(Movie* m, LPARAM to) {
  if (!m->device) return Fail(m, MCIERR_INVALID_DEVICE_ID);
  MCI_SEEK_PARMS seek{};
  DWORD flags = MCI_TO;
  // The two markers are matched before the test for negative values, so they work whatever their
  // sign.
  if (to == MCIWND_START) flags = MCI_SEEK_TO_START;
  else if (to == MCIWND_END) flags = MCI_SEEK_TO_END;
  else if (to < 0) return Fail(m, MCIERR_OUTOFRANGE);
  else seek.dwTo = (DWORD)to;
  const MCIERROR error = mciSendCommandA(m->device, MCI_SEEK, flags, (DWORD_PTR)&seek);
  // A refused seek returns before the play is touched, so a running movie carries on.
  if (error) return Fail(m, error);
  // A seek ends a play at the new place.
  if (m->mode == MCI_MODE_PLAY) {
    // Not done through EndPlay, which would report the old position; here the single position
    // message follows once the new one is known.
    StopTimer(m);
    SetMode(m, MCI_MODE_STOP);
  }
  MCI_STATUS_PARMS status{};
  status.dwItem = MCI_STATUS_POSITION;
  // Read back from the player, because a seek to the start or end gives no frame number to copy.
  if (mciSendCommandA(m->device, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&status) == 0)
    m->position = (LONG)status.dwReturn;
  Notify(m, MCIWNDF_NOTIFYPOS, MCIWNDM_NOTIFYPOS, m->position);
  ::InvalidateRect(m->hwnd, nullptr, FALSE);
  return Fail(m, 0);
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The pointer on the bar.
void OnButtonDown(Movie* m, int x, int y) {
  if (!HasBar(m) || !m->device || m->length <= 0) return;
  const Layout l = LayoutOf(m);
  if (Inside(l.button, x, y)) {
    // The capture keeps pointer messages coming when the pointer leaves the window, so the release
    // is seen wherever it happens.
    m->buttonDown = m->buttonPressed = true;
    ::SetCapture(m->hwnd);
    DrawBarNow(m);
  } else if (Inside(l.bar, x, y) && x >= l.slider.left - kMCIWndSliderInset) {
    // Everything right of the button starts a drag, including the margins beside the slider;
    // FrameAt clamps those points to the first or last frame.
    m->dragging = true;
    ::SetCapture(m->hwnd);
    // The thumb jumps to the press at once. Seek also ends a running play, so ticks do not pull
    // against the drag, and the forced update paints the frame without waiting for the queue.
    Seek(m, FrameAt(m, x));
    ::UpdateWindow(m->hwnd);
  }
}

void OnMouseMove(Movie* m, int x, int y) {
  if (m->buttonDown) {
    // Leaving the button raises it again and coming back sinks it, so a press can be abandoned by
    // releasing elsewhere.
    const bool on = Inside(LayoutOf(m).button, x, y);
    if (on != m->buttonPressed) {
      m->buttonPressed = on;
      DrawBarNow(m);
    }
  } else if (m->dragging && m->device) {
    const LONG frame = FrameAt(m, x);
    // Several pixels can stand for one frame; the test saves seeking, redrawing and notifying
    // again for the same one.
    if (frame != m->position) {
      Seek(m, frame);
      ::UpdateWindow(m->hwnd);
    }
  }
}

void OnButtonUp(Movie* m, int x, int y) {
  if (m->buttonDown) {
    const bool on = Inside(LayoutOf(m).button, x, y);
    // Cleared before the capture is released, because ReleaseCapture brings on WM_CAPTURECHANGED,
    // whose handler would otherwise find a press still in progress.
    m->buttonDown = m->buttonPressed = false;
    if (::GetCapture() == m->hwnd) ::ReleaseCapture();
    // The device is tested again, as a close command may have arrived while the button was held
    // down.
    if (on && m->device) {
      if (m->mode == MCI_MODE_PLAY) Stop(m);
      else Play(m);
    }
    DrawBarNow(m);
  } else if (m->dragging) {
    m->dragging = false;
    if (::GetCapture() == m->hwnd) ::ReleaseCapture();
  }
}

LRESULT MovieProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null before WM_NCCREATE has made the record; such messages go on to the default procedure.
  Movie* m = ByWindow(hwnd);
  switch (message) {
    case WM_NCCREATE: {
      if (!m) {
        m = new Movie;
        m->hwnd = hwnd;
        gMovies.push_back(m);
      }
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // The MCIWNDF_ options are bits of the window style, copied once here; a later change of the
      // window's style does not reach the record.
      m->style = cs ? (DWORD)cs->style : 0;
      break;
    }
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      const char* file = cs ? static_cast<const char*>(cs->lpCreateParams) : nullptr;
      if (m && file && *file) Open(m, file);
      // Creation succeeds even when the movie cannot be opened. The window stays, empty, and
      // MCIWNDM_GETERROR gives the reason.
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      if (dc && m) {
        const Layout l = LayoutOf(m);
        DrawFrame(dc, l.movie, m->device ? VfwMciCurrentFrame(m->device) : nullptr);
        DrawBar(m, dc, l);
      }
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    // Reports the background as erased, since painting fills both the movie area and the bar;
    // erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCDESTROY:
      // The last message a window receives, so its device is closed and its record freed here.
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
      case WM_TIMER:
        if (wParam == kPlayTimer) {
          Tick(m);
          return 0;
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // The coordinates are signed: a captured pointer 5 pixels left of the window arrives as
        // 65531 and must be read as -5. Taken unsigned, it would drag to the end of the movie.
        OnButtonDown(m, (short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
      case WM_MOUSEMOVE:
        OnMouseMove(m, (short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
      case WM_LBUTTONUP:
        OnButtonUp(m, (short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
      case WM_CAPTURECHANGED:
        // The capture went to another window or was dropped, so the press is cancelled without
        // playing or stopping.
        if ((HWND)lParam != hwnd && (m->buttonDown || m->dragging)) {
          m->buttonDown = m->buttonPressed = m->dragging = false;
          DrawBarNow(m);
        }
        return 0;
      // The player's command numbers double as window messages here. The result is 0 or the
      // MCIERR_ value that Fail recorded.
      case MCI_PLAY: return (LRESULT)Play(m);
      case MCI_STOP: return (LRESULT)Stop(m);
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
  // Already registered counts as success, so each create call can come through here.
  if (::GetClassInfoA(nullptr, MCIWND_WINDOW_CLASS, &wc)) return TRUE;
  wc = WNDCLASSA{};
  // A change of size repaints the whole client area, because the stretched frame and the bar's
  // parts all depend on it.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MovieProc;
  wc.hbrBackground = (HBRUSH)::GetStockObject(BLACK_BRUSH);
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = MCIWND_WINDOW_CLASS;
  return ::RegisterClassA(&wc) != 0;
}

HWND MCIWndCreateA(HWND hwndParent, HINSTANCE hInstance, DWORD dwStyle, LPCSTR szFile) {
  if (!MCIWndRegisterClass()) return nullptr;
  if (dwStyle == 0) dwStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  // A zero style has been replaced by now, so with a parent it becomes the default style plus
  // WS_CHILD.
  if (hwndParent && !(dwStyle & WS_CHILD)) dwStyle |= WS_CHILD;
  // The window's text is the file's name until it opens (SHOWNAME keeps it).
  return ::CreateWindowExA(0, MCIWND_WINDOW_CLASS, "", dwStyle | WS_CLIPSIBLINGS, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                           240, hwndParent, nullptr, hInstance, const_cast<char*>(szFile));
}

// Any of the three pointers may be null. For an unknown window or one without a bar, the
// rectangles come back empty with a false result.
BOOL MCIWndGetPlayBar(HWND hwnd, RECT* button, RECT* slider, RECT* thumb) {
  Movie* m = ByWindow(hwnd);
  Layout l;
  if (m && HasBar(m)) l = LayoutOf(m);
  if (button) *button = l.button;
  if (slider) *slider = l.slider;
  if (thumb) *thumb = l.thumb;
  return m && HasBar(m);
}

// Has the signature of the player's shown-frame callback, so it can be passed to
// VfwMciSetFrameCallback. It draws the frame it is handed instead of fetching it again, and
// ignores devices that belong to no window.
void MCIWndFrameShown(MCIDEVICEID id, LONG frame, const void* packedDib) {
  Movie* m = ByDevice(id);
  if (!m) return;
  m->position = frame;
  if (HDC dc = ::GetDC(m->hwnd)) {
    const Layout l = LayoutOf(m);
    DrawFrame(dc, l.movie, packedDib);
    DrawBar(m, dc, l);
    ::ReleaseDC(m->hwnd, dc);
  }
}
