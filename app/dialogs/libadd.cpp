// Adding an item to a library: the file name check, the candidates, the
// item dialogs and the write of the item file.
#include "app/dialogs/libadd.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/dialogs/moviesettings.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/memfile.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "render/view.h"
#include "scene/chunkstore.h"
#include "scene/document.h"
#include "scene/libitem.h"
#include "scene/moviefile.h"
#include "scene/rendercmd.h"
#include "scene/renderout.h"
#include "scene/stream.h"

// Turns an object of the current scene into a library item file. CLibPage::OnAddToLibrary runs the
// modal CLibItemDlg, which fills the caller's buffers with the scene object's name and the typed
// file name, and passes them to LibWriteItemFile. That renders a movie into a temporary file,
// builds the item stream in memory, stores it in the movie as a chunk and swaps the file into
// place. The movie output choice is shared state: the dialog saves it and resets it to 0, and the
// page puts it back after the write, so the render runs with what the user picked.
LibAddHooks gLibAddHooks;
CLibPage* LibAddingPage = nullptr;

namespace {

constexpr uint32_t kModeBusy = 4;
constexpr char kForbidden[] = "\\/*?\"><|";
// The temporary item file of an add, in the library folder.
constexpr char kTempName[] = "~additem";

// Holds the choice while the hooks are unset. Getter and setter are tested one by one, so the two
// hooks must be set together; with just one, reads and writes would go to different places.
int16_t gOwnOutputChoice = 0;

int16_t GetOutputChoice() {
  return gLibAddHooks.getMovieOutputChoice ? gLibAddHooks.getMovieOutputChoice() : gOwnOutputChoice;
}
void SetOutputChoice(int16_t choice) {
  if (gLibAddHooks.setMovieOutputChoice) gLibAddHooks.setMovieOutputChoice(choice);
  else gOwnOutputChoice = choice;
}

// The object itself counts, and so do its descendants: the loop walks the children's sibling
// chain, while the object's own next is left alone. A lamp followed by a mesh sibling therefore
// holds no mesh.
bool SubtreeHolds(const SceneObject* object, bool camera) {
  if (object->type == kObjMesh || (camera && object->type == kObjCamera)) return true;
  for (const SceneObject* c = object->firstChild; c; c = c->next)
    if (SubtreeHolds(c, camera)) return true;
  return false;
}

// Turns the length-prefixed name into a C string. The out buffer must have room for the length
// byte's value plus the terminator.
void NameOf(const SceneObject* object, char* out) {
  std::memcpy(out, object->name + 1, object->name[0]);
  out[object->name[0]] = '\0';
}

// Every object of the tree, parents before their children.
template <typename F>
void ForEachObject(SceneObject* first, F&& f) {
  // The next pointer is read after the callback and the children are done, so the callback must
  // not unlink or free the object it is given.
  for (SceneObject* o = first; o; o = o->next) {
    f(o);
    ForEachObject(o->firstChild, f);
  }
}

// A folder of that name counts as existing too.
bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// With replace set the scan runs to the end and mends the text: "a/b?c" becomes "a b c". Without
// it the scan stops at the first bad character and the text stays as typed.
int32_t LibCheckFileName(char* text, int32_t replace) {
  if (!text || !*text) return 0;
  int32_t ok = 1;
  for (char* p = text; *p; ++p) {
    // strchr would also match the terminator of kForbidden, but the loop condition keeps a zero
    // byte from getting here.
    if (!std::strchr(kForbidden, *p)) continue;
    ok = 0;
    if (!replace) break;
    *p = ' ';
  }
  return ok;
}

bool LibIsCandidate(const LibPageKind& kind, const SceneObject* object) {
  if (!object) return false;
  // False is passed here because the camera itself is part of its subtree and would rule itself
  // out.
  if (kind.kind == kLibCamera) return object->type == kObjCamera && !SubtreeHolds(object, false);
  if (kind.kind == kLibLight) return object->type == kObjLight && !SubtreeHolds(object, true);
  const bool prop = object->type == kObjExtrude || object->type == kObjLathe || object->type == kObjText;
  return prop && !SubtreeHolds(object, true);
}

SceneObject* LibMainViewCamera() {
  View3D* view = MsMainView();
  return view && view->camera && view->camera->type == kObjCamera ? view->camera : nullptr;
}

// Class 3 gives the same text as IDS_LIB_READ_ONLY. LibWriteItemFile also asks for class 2 itself,
// when the temporary file cannot be started for a reason other than write protection.
int LibRenderErrorText(int32_t errorClass) {
  switch (errorClass) {
    case 1: return 61610;
    case 2: return 61609;
    case 3: return 61605;
    case 4: return 61606;
    default: return 61608;
  }
}

// The steps build on each other: paths, the user's consent, the folder, BeginReplaceA, the render,
// the chunk, FinishReplaceA. Once BeginReplaceA has succeeded, a failure ends in AbandonReplaceA,
// which takes the temporary file back. A null page means a prop: its kind and tag are used and no
// idle flag is touched.
int32_t LibWriteItemFile(HWND owner, CLibPage* page, const char* folder, const char* fileName, const char* ext,
                         const char* objectName) {
  // LibJoinPath accepts up to kLibMaxPath characters, so the buffers need one more for the
  // terminator.
  char path[kLibMaxPath + 1], temp[kLibMaxPath + 1];
  if (!LibJoinPath(path, folder, fileName, ext) || !LibJoinPath(temp, folder, kTempName, ext)) {
    LibMessage(owner, IDS_LIB_BAD_NAME, MB_OK);
    return 0;
  }
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Only write protection ends the add here, before the user is asked. Other obstacles are left
    // to BeginReplaceA below.
    if (!CheckReplaceableA(path) && GetLastError() == ERROR_WRITE_PROTECT) {
      LibMessage(owner, IDS_LIB_READ_ONLY, MB_OK);
      return 0;
    }
    if (LibMessage(owner, IDS_LIB_REPLACE, MB_YESNO) != IDYES) return 0;
  }
  // The library's folder may not be there yet (the first item of a new
  // configuration): it is made, with the folders above it.
  std::error_code made;
  // The error_code form does not throw. Its result is not tested, because a folder that could not
  // be made shows up as a failing BeginReplaceA.
  std::filesystem::create_directories(folder, made);
  // The movie goes into the temporary file, private to the user while it is
  // written; the item file is touched only once the temporary one is
  // complete, and keeps its permissions.
  if (!BeginReplaceA(path, temp)) {
    // A read-only file, or a folder the user may not write in (a target
    // that is itself a folder is no file to write).
    const DWORD error = GetLastError();
    // The error code is fetched before this call, which may overwrite it.
    const DWORD kind = GetFileAttributesA(path);
    const bool folder = kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY);
    const bool readOnly = error == ERROR_WRITE_PROTECT || (error == ERROR_ACCESS_DENIED && !folder);
    LibMessage(owner, readOnly ? IDS_LIB_READ_ONLY : LibRenderErrorText(2), MB_OK);
    return 0;
  }
  // While this is 0, CLibraryHostDlg::AllIdle answers false and the library dialog stays open.
  if (page) page->m_idle = 0;
  // The class is a global the movie writer sets, so a value left by an earlier render must not be
  // taken for this one's.
  MovErrorClass = kMovErrNone;
  const int32_t rendered = gLibAddHooks.renderMovie ? gLibAddHooks.renderMovie(temp) : MovRenderKeepingTime(temp);
  const int32_t errorClass = MovErrorClass;
  // The render counts only when the status, the error class and the file on disk agree.
  bool ok = rendered == 0 && errorClass == kMovErrNone && Exists(temp);
  if (ok) {
    // The item stream is collected in memory through a FileRec wrapper, as the movie file takes it
    // in one piece as a chunk.
    CMemFile memory(1024);
    FileRec* record = nullptr;
    ok = TbFileRecWrap(&memory, &record) == 0 && record;
    if (ok) {
      Str255 name = {0};
      if (objectName) {
        size_t n = std::strlen(objectName);
        // The length has to fit the single byte in front of the text.
        if (n > 255) n = 255;
        name[0] = (unsigned char)n;
        std::memcpy(name + 1, objectName, n);
      }
      FileSpec location{};
      // The volume field carries the address of the record, so the location is good only until
      // TbFileRecDispose.
      location.volume = reinterpret_cast<intptr_t>(record);
      // The header switch is global and is set to 1 right after the write. No return may be added
      // between the two calls.
      ScnSetExtendedHeader(0);
      const int32_t written = LibWriteItem(&location, DocGetCurrent(), page ? page->Kind().kind : kLibProp,
                                           objectName ? name : nullptr);
      ScnSetExtendedHeader(1);
      // Only the wrapper ends here. The memory file lives on, and AviWriteChunk reads it next.
      TbFileRecDispose(record);
      // The order of the tests protects the old item: it is replaced only after both the stream
      // and the chunk were written.
      ok = written == 0 && AviWriteChunk(&memory, temp, page ? page->Kind().tag : kLibPropKind.tag, nullptr, 0) &&
           FinishReplaceA(temp, path);
    }
  }
  // Set before the failure branch, so that the page is idle again whatever the outcome.
  if (page) page->m_idle = 1;
  if (!ok) {
    AbandonReplaceA(temp);
    if (errorClass != kMovErrNone) LibMessage(owner, LibRenderErrorText(errorClass), MB_OK);
    return 0;
  }
  // As a render into the item path would leave it: the document's movie
  // file is the item.
  RenderOutput* output = nullptr;
  if (MovGetOutput(&output) == 0 && output) TbFileSpecSetPath(&output->file, path);
  return 1;
}

// --- The item dialog -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CLibItemDlg, CDlgHlp)
  ON_CONTROL(LBN_SELCHANGE, IDC_LIB_LIST, OnCandidate)
  ON_CONTROL(LBN_SELCHANGE, IDC_LIB_LIGHT_CANDIDATES, OnCandidateLight)
  ON_CONTROL(CBN_SELCHANGE, IDC_LIB_ITEM_OUTPUT, OnOutputChoice)
END_MESSAGE_MAP()

namespace {
UINT ItemTemplate(const LibPageKind& kind) {
  if (kind.kind == kLibCamera) return IDD_LIB_CAMERA_ITEM;
  if (kind.kind == kLibLight) return IDD_LIB_LIGHT_ITEM;
  return IDD_LIB_PROP_ITEM;
}
}  // namespace

// The kind is kept by reference, and results go through the caller's pointers, so all of them must
// outlive the dialog. Both name buffers need 260 bytes. The chosen flag is cleared here too, so a
// dialog that never opens reads as nothing chosen.
CLibItemDlg::CLibItemDlg(const LibPageKind& kind, int32_t* chosen, char* objectName, char* fileName,
                         CWnd* pParentWnd)
    : CDlgHlp(ItemTemplate(kind), pParentWnd), m_kind(kind), m_chosen(chosen), m_objectName(objectName),
      m_fileName(fileName) {
  *m_chosen = 0;
}

int CLibItemDlg::ListId() const { return m_kind.kind == kLibLight ? static_cast<int>(IDC_LIB_LIGHT_CANDIDATES) : static_cast<int>(IDC_LIB_LIST); }

BOOL CLibItemDlg::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  *m_chosen = 0;
  HWND list = ::GetDlgItem(m_hWnd, ListId());
  if (m_kind.kind == kLibCamera) {
    // The camera offered is the one the main view looks through (the item
    // writer stores that camera), none when the main view is an axis view.
    if (SceneObject* camera = LibMainViewCamera(); camera && LibIsCandidate(m_kind, camera)) {
      char name[40];
      NameOf(camera, name);
      ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
    }
  } else {
    // Only the name goes into the list and later to LibWriteItem; no object pointer is kept.
    ForEachObject(EngGetSceneRoot(), [&](SceneObject* o) {
      if (!LibIsCandidate(m_kind, o)) return;
      char name[40];
      NameOf(o, name);
      ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
    });
  }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the handler is called by hand. For an empty list it
  // answers LB_ERR; the camera page calls the handler even then, to clear the name field.
  if (::SendMessageA(list, LB_SETCURSEL, 0, 0) != LB_ERR || m_kind.kind == kLibCamera) OnCandidate();
  // The old choice must be read before the reset. It is not put back when the dialog closes, since
  // the render still needs the new one.
  m_savedChoice = GetOutputChoice();
  SetOutputChoice(0);
  // The movie output choices, 0 to 2, as the movie file dialog names them.
  HWND output = ::GetDlgItem(m_hWnd, IDC_LIB_ITEM_OUTPUT);
  if (output && ::SendMessageA(output, CB_GETCOUNT, 0, 0) == 0) {
    // The order is the meaning: OnOutputChoice stores the entry's index, so 61494 stands for
    // choice 0, 61498 for 1 and 61496 for 2.
    for (UINT id : {61494u, 61498u, 61496u}) {
      CString text;
      if (!text.LoadString(id)) continue;
      ::SendMessageA(output, CB_ADDSTRING, 0, LPARAM((LPCSTR)text));
    }
  }
  ::SendDlgItemMessageA(m_hWnd, IDC_LIB_ITEM_OUTPUT, CB_SETCURSEL, 0, 0);
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

void CLibItemDlg::OnCandidateLight() { OnCandidate(); }

void CLibItemDlg::OnCandidate() {
  HWND list = ::GetDlgItem(m_hWnd, ListId());
  // The camera's name is proposed afresh each time; without a camera the
  // name field stays empty.
  if (m_kind.kind == kLibCamera) ::SetDlgItemTextA(m_hWnd, IDC_LIB_ITEM_NAME, "");
  const LRESULT at = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (at == LB_ERR) {
    *m_chosen = 0;
    return;
  }
  *m_chosen = 1;
  char name[260] = "";
  // LB_GETTEXT knows no buffer size, so the length is tested first. Up to 259 characters fit
  // beside the terminator; a longer name leaves the proposal empty.
  if (::SendMessageA(list, LB_GETTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof name))
    ::SendMessageA(list, LB_GETTEXT, WPARAM(at), (LPARAM)name);
  // The result is ignored because this is only a proposal: "Lamp/2" is offered as "Lamp 2".
  LibCheckFileName(name, 1);
  ::SetDlgItemTextA(m_hWnd, IDC_LIB_ITEM_NAME, name);
}

void CLibItemDlg::OnOutputChoice() {
  const LRESULT at = ::SendDlgItemMessageA(m_hWnd, IDC_LIB_ITEM_OUTPUT, CB_GETCURSEL, 0, 0);
  if (at != CB_ERR) SetOutputChoice(int16_t(at));
}

void CLibItemDlg::OnOK() {
  // With no candidate selected there is nothing to name, so OK just closes and the caller sees the
  // cleared flag.
  if (!*m_chosen) {
    EndDialog(IDOK);
    return;
  }
  HWND list = ::GetDlgItem(m_hWnd, ListId());
  const LRESULT at = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  // The object is identified by its list text, not by the typed name, so the file may be called
  // something else.
  m_objectName[0] = '\0';
  if (at != LB_ERR && ::SendMessageA(list, LB_GETTEXTLEN, WPARAM(at), 0) < 260)
    ::SendMessageA(list, LB_GETTEXT, WPARAM(at), (LPARAM)m_objectName);
  // The text is read with a limit of 260 bytes including the terminator, which is why the strcpy
  // below fits the caller's buffer.
  char typed[260] = "";
  ::GetDlgItemTextA(m_hWnd, IDC_LIB_ITEM_NAME, typed, sizeof typed);
  // An empty name is refused here as well. The dialog stays open with the text selected for
  // correction.
  if (!LibCheckFileName(typed, 0)) {
    LibMessage(m_hWnd, IDS_LIB_BAD_NAME, MB_OK);
    HWND edit = ::GetDlgItem(m_hWnd, IDC_LIB_ITEM_NAME);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, 0xFFFF);
    ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    return;
  }
  std::strcpy(m_fileName, typed);
  EndDialog(IDOK);
}

void CLibItemDlg::OnCancel() {
  *m_chosen = 0;
  // OnAddToLibrary looks at the chosen flag and not at the end code, so the clearing above is what
  // calls off the add.
  EndDialog(IDCANCEL);
}

// --- The page's add operation ------------------------------------------------------

void CLibPage::OnAddToLibrary() {
  if (TbTestModeFlags(kModeBusy)) return;
  int32_t chosen = 0;
  char objectName[260] = "", fileName[260] = "";
  CLibItemDlg dialog(Kind(), &chosen, objectName, fileName, nullptr);
  dialog.DoModal();
  LibAddingPage = this;
  // The list is read again after a cancelled dialog or a written item. A declined or failed write
  // leaves it alone.
  bool refill = !chosen;
  if (chosen)
    refill = LibWriteItemFile(m_hWnd, this, Folder(), fileName, Extension(),
                              Kind().kind == kLibCamera ? nullptr : objectName) != 0;
  if (refill) {
    m_idle = 1;
    HWND list = ::GetDlgItem(m_hWnd, IDC_LIB_LIST);
    const int32_t any = list ? LibListItemFiles(list, Folder(), Extension(), Kind().tag) : 0;
    // The apply button is only switched on here; CLibPage::Refill is where it can be switched off.
    if (any) ::EnableWindow(::GetDlgItem(m_hWnd, Kind().applyId), TRUE);
  }
  LibAddingPage = nullptr;
  // This has to follow the write, because the render may consult the choice the user made in the
  // dialog.
  SetOutputChoice(dialog.SavedOutputChoice());
  ::SendDlgItemMessageA(m_hWnd, IDC_LIB_LIST, LB_SETCURSEL, 0, 0);
  // The selection was set by message, which sends no notification, so the preview is brought up to
  // date by hand.
  OnSelectionChanged();
}
