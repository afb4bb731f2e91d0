// Adding an item of the current scene to a library: the camera of the main
// view, a light, or a prop (an extruded outline, lathe or text object with
// its children).  The page asks for the object and a file name in a small
// item dialog, renders the scene's movie into a temporary file of the
// library folder, stores the item stream there as the page's chunk and
// only then puts the file in place of the item, so that a failed render or
// write leaves an existing item as it was.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "app/dialogs/libpages.h"

struct SceneObject;

// What adding needs of other parts; an unset hook gives the answer beside
// it.
struct LibAddHooks {
  // Renders the scene's movie into the path (asking nothing, replacing the
  // file); 0 when done, the movie writer's class in MovErrorClass.  Unset:
  // MovRenderKeepingTime(path).
  int32_t (*renderMovie)(const char* path);
  // The main view's movie output choice.  Unset: a word of this module.
  int16_t (*getMovieOutputChoice)();
  void (*setMovieOutputChoice)(int16_t choice);
};
extern LibAddHooks gLibAddHooks;

// The page whose add operation runs (the render progress dialog's owner),
// or null.
extern CLibPage* LibAddingPage;

// Templates, controls and texts of the item dialogs.
enum : int {
  IDD_LIB_CAMERA_ITEM = 242,
  IDD_LIB_LIGHT_ITEM = 176,
  IDD_LIB_PROP_ITEM = 178,
  IDC_LIB_ITEM_NAME = 1016,
  IDC_LIB_ITEM_OUTPUT = 1151,
  IDC_LIB_LIGHT_CANDIDATES = 1101,
  IDS_LIB_REPLACE = 61499,
  IDS_LIB_BAD_NAME = 61502,
  IDS_LIB_READ_ONLY = 61605,
};

// 0 when the text is empty or holds any of \ / * ? " > < |, else 1; with
// replace set each such character becomes a space in place (the answer is
// still 0 when one was there).
int32_t LibCheckFileName(char* text, int32_t replace);
// Whether the object may be offered by the page of the kind: the type
// fits, and its own subtree (itself and its descendants, not its following
// siblings) holds no mesh, nor for lights and props a camera.
bool LibIsCandidate(const LibPageKind& kind, const SceneObject* object);
// The camera object the main scene view looks through, or null (an axis
// view, or no view).
SceneObject* LibMainViewCamera();
// The message text of a render's error class (1-4 and others).
int LibRenderErrorText(int32_t errorClass);

// Writes the item file: the movie into a temporary file of the folder, the
// item stream of the object (objectName null: the camera) as the kind's
// chunk, then the file put in place of folder/fileName+ext.  Asks before
// replacing an existing file and refuses a read-only one (61605).  1 when
// written, 0 when nothing was written (refused, declined, failed: an
// existing file unchanged, the temporary one removed).
int32_t LibWriteItemFile(HWND owner, CLibPage* page, const char* folder, const char* fileName, const char* ext,
                         const char* objectName);

// The item dialog: the candidates of the kind, the file name and the movie
// output choice.
class CLibItemDlg : public CDlgHlp {
 public:
  CLibItemDlg(const LibPageKind& kind, int32_t* chosen, char* objectName, char* fileName, CWnd* pParentWnd);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  int16_t SavedOutputChoice() const { return m_savedChoice; }
  int ListId() const;

 protected:
  afx_msg void OnCandidate();
  afx_msg void OnOutputChoice();
  afx_msg void OnCandidateLight();
  DECLARE_MESSAGE_MAP()

 private:
  const LibPageKind& m_kind;
  int32_t* m_chosen;
  char* m_objectName;
  char* m_fileName;
  int16_t m_savedChoice = 0;
};
