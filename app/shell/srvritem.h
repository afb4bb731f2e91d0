// CVexaSrvrItem: the server item of a scene document.  It is the scene as
// the rest of the desktop sees it through Copy: the document's native data
// followed by the item's own (a 32-bit count n and, when n is above 1, the
// movie name's n bytes with its terminating zero), the picture of the main
// view's offscreen image as a DIB with its extent, and the verbs (play the
// scene's movie in the program's own player, open the program, render the
// movie).
//
// The item is blank for the document's own save: a scene file's item count
// stays 0, so files written after a Copy open again.
//
// What belongs to the frame and the application is reached through
// gSrvrItemHooks; an unset hook gives the answer written beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/framecmd.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/oleitem.h"

class CSceneDoc;
struct GrafPort;

// The alert the item uses (and the frame's kCmdRenderMovie).
enum : UINT {
  kAlertNoMovie = 208,  // OK/Cancel: render the movie first?
};

// The verbs (others: see OnDoVerb).
enum : LONG {
  kVerbPlay = 0,
  kVerbOpen = 1,
  kVerbRender = 2,
};

// The largest stored movie-name count the reader takes (the name's
// length plus its zero).
constexpr uint32_t kSrvrItemMaxNameCount = 1024;

struct SrvrItemHooks {
  // The offscreen picture of the view at position 1.  Unset: the main
  // frame's position-1 view record's first offscreen port (null when there
  // is no frame, view or port).
  GrafPort* (*picture)();
  // Runs the main frame's render-the-movie command.  Unset: WM_COMMAND
  // kCmdRenderMovie sent to the main frame when there is one.
  void (*renderMovie)();
  // Asks alert 208 (OK and Cancel); 1 for OK.  Unset: OkCancelAlert.
  int32_t (*askNoMovie)();
  // Starts the program's own player on the movie (it plays once and
  // closes).  1 when it started.  Unset: this program run with "--play"
  // and the name as one argument, without a shell.
  int32_t (*play)(const char* movie);
  // The wait cursor around the render verb.  Unset: nothing.
  void (*beginWaitCursor)();
  void (*endWaitCursor)();
};
extern SrvrItemHooks gSrvrItemHooks;
// Fills each empty hook with the program's own road written beside it
// (the start-up runs it; a hook a test set is kept).
void SrvrItemConnectHooks();

class CVexaSrvrItem : public COleServerItem {
  DECLARE_DYNAMIC(CVexaSrvrItem)
 public:
  // An item of the document that deletes itself when released; its movie
  // name is empty.
  explicit CVexaSrvrItem(CSceneDoc* pDoc);
  ~CVexaSrvrItem() override;

  CSceneDoc* GetDocument() const;

  // The document's native data first when this is its embedded item, then
  // the count and the name.  Loading refuses a count above
  // kSrvrItemMaxNameCount or past the data with the archive exception and
  // changes nothing; a name missing its zero ends at n - 1 characters.  An
  // empty name after loading (and before storing) becomes the document's
  // movie file name, else its path name.
  void Serialize(CArchive& ar) override;
  // The offscreen picture of position 1 copied to (0, 0) of the context
  // under an anisotropic mapping of its own size, halftone stretching
  // (colour-on-colour where refused), brush origin (0, 0); the former
  // modes restored.  TRUE (also without a picture: nothing is drawn).
  BOOL OnDraw(CDC* pDC, CSize& rSize) override;
  // Content: the picture's pixels x 2500 / the screen's pixels per inch
  // (read once); other aspects the base's.
  BOOL OnGetExtent(DVASPECT dwDrawAspect, CSize& rSize) override;
  // -3 hide, -2 and -1 open, 0 play, 1 open, 2 render; another negative
  // verb raises COleException E_NOTIMPL; another positive one plays, then
  // raises COleException OLEOBJ_S_INVALIDVERB.
  void OnDoVerb(LONG iVerb) override;
  // The base's update, then the document's container update (57609).
  void OnUpdateItems() override;
  void OnShow() override;
  // Sets the run state (AppSetRunning 1), then the base's open.
  void OnOpen() override;
  // The picture's own size in pixels (the offscreen port's).
  CSize GetPictureSize() override;

  // The play verb: run state cleared; an empty name becomes the document's
  // movie file name, or (unless this is the embedded item) its path name;
  // while it is still empty alert 208 asks: Cancel ends without playing,
  // OK renders and asks again when still empty.  Then the player starts.
  void Play();
  // The render verb: the main frame's render command under the wait
  // cursor; the name becomes the document's movie file name; the update.
  void Render();

  const CString& GetMovieName() const { return m_movieName; }
  void SetMovieName(LPCSTR name) { m_movieName = name ? name : ""; }

 private:
  CString m_movieName;
  BOOL m_bUpdating = FALSE;
};

// The document's embedded item (the whole scene), made on demand; the one
// Copy puts on the clipboard.  Null for a null document.
CVexaSrvrItem* SceneDocEmbeddedItem(CSceneDoc* doc);

// The scene's native data as Copy puts it on the clipboard: the embedded
// item's Serialize into memory.  Empty when it fails.
std::string SrvrItemNativeBytes(CSceneDoc* doc);

// The reader of the item's own part (count and name) over raw bytes, as
// Serialize loads it: 0 with *name set (possibly empty) and *used the bytes
// taken, or -1 for a count above kSrvrItemMaxNameCount or past the data.
int32_t SrvrItemParseName(const uint8_t* data, size_t size, std::string* name, size_t* used);
