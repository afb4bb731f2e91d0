// The file dialogs driven by scripted input in both styles.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/vkeys.h"
#include "tests/platform/comdlg/cdfixture.h"
#include "tests/platform/user/dialogs/dlgwriter.h"

namespace {

const char kFilter[] = "Text files\0*.txt\0Documents\0*.doc\0All files\0*.*\0";

class FileDialogTest : public ComDlgTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool Explorer() const { return GetParam(); }

  OPENFILENAMEA Ofn(DWORD flags = 0) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file_;
    ofn.nMaxFile = sizeof file_;
    ofn.lpstrFileTitle = title_;
    ofn.nMaxFileTitle = sizeof title_;
    ofn.lpstrInitialDir = folder().c_str();
    ofn.Flags = flags | OFN_NOCHANGEDIR | (Explorer() ? OFN_EXPLORER : 0);
    return ofn;
  }
  const std::string& folder() const { return dir_.path(); }

  // The files the dialog lists now.
  std::vector<std::string> Listed(HWND dialog) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(dialog, lst1);
    char name[MAX_PATH];
    if (Explorer()) {
      int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = name;
        item.cchTextMax = sizeof name;
        SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
        if (item.lParam == 0) out.push_back(name);  // folders are listed with 1
      }
    } else {
      int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(name));
        out.push_back(name);
      }
    }
    return out;
  }

  // The entries listed as names the code page cannot hold, each with its
  // note ("name|note"; the list view only).
  std::vector<std::string> Unheld(HWND dialog) {
    std::vector<std::string> out;
    if (!Explorer()) return out;
    HWND list = GetDlgItem(dialog, lst1);
    char name[MAX_PATH], note[MAX_PATH];
    int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      LVITEMA item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = name;
      item.cchTextMax = sizeof name;
      SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
      if (item.lParam != 2) continue;
      LVITEMA sub{};
      sub.iSubItem = 1;
      sub.pszText = note;
      sub.cchTextMax = sizeof note;
      SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(&sub));
      out.push_back(std::string(name) + "|" + note);
    }
    return out;
  }

  char file_[512] = "";
  char title_[64] = "";
};

INSTANTIATE_TEST_SUITE_P(Styles, FileDialogTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ListView" : "Classic";
                         });

// Names the host writes in UTF-8 are listed in the program's letters and
// chosen as such: a folder "Bilder \xE4rger" entered by its name lists
// "\xE9t\xE9.txt" and answers it; the names the program cannot hold (bytes
// that are not UTF-8, a Greek letter) are listed spelt out with a note and
// refused with a box.
TEST_P(FileDialogTest, NamesBeyondAsciiAreListedAndChosenInTheProgramsLetters) {
  const std::string hostFolder = folder() + "/Bilder \xC3\xA4rger";
  ASSERT_EQ(mkdir(hostFolder.c_str(), 0700), 0);
  for (const char* name : {"\xC3\xA9t\xC3\xA9.txt", "\xE4-raw.txt", "\xCE\xA9.txt"})
    testsupport::WriteFileBytes(hostFolder + "/" + name, "x");
  std::vector<std::string> listed, notes;
  std::string shownFolder;
  size_t boxesAfterRefused = 0;
  HeadlessClearMessageBoxes();
  Steps({
      [&](HWND dialog) {
        SetDlgItemTextA(dialog, edt1, "Bilder \xE4rger");
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      },
      [&](HWND dialog) {
        listed = Listed(dialog);
        notes = Unheld(dialog);
        char path[1024] = "";
        SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof path, LPARAM(path));
        shownFolder = path;
        // A name the code page cannot hold is refused with a box, and the
        // dialog stays.
        SetDlgItemTextA(dialog, edt1, "<U+03A9>.txt");
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        boxesAfterRefused = HeadlessMessageBoxes().size();
        SetDlgItemTextA(dialog, edt1, "\xE9t\xE9.txt");
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      },
  });
  OPENFILENAMEA ofn = Ofn(OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  if (Explorer()) EXPECT_EQ(shownFolder, folder() + "/Bilder \xE4rger");
  // The names the Western page lacks (a Greek letter, a byte that is no
  // UTF-8) are listed with their characters spelt out, never as another
  // file's name.
  if (Explorer()) {
    EXPECT_EQ(listed, std::vector<std::string>{"\xE9t\xE9.txt"});
    EXPECT_EQ(notes, (std::vector<std::string>{"<U+03A9>.txt|not in code page 1252", "<U+FFFD>-raw.txt|not in code page 1252"}));
  } else {
    EXPECT_EQ(listed, (std::vector<std::string>{"<U+03A9>.txt", "<U+FFFD>-raw.txt", "\xE9t\xE9.txt"}));
  }
  ASSERT_EQ(boxesAfterRefused, 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text,
            "\"<U+03A9>.txt\" holds U+03A9, which the program's code page 1252 (Western) has no place for: it is not "
            "used.");
  EXPECT_EQ(std::string(file_), folder() + "/Bilder \xE4rger/\xE9t\xE9.txt");
}

// Typed names: a name, a folder entered by name, ".." going up, a full path
// taken as it is, and an extension added to a bare name when there is a
// default one: the chosen type's when it names one plain extension, else the
// default.
TEST_P(FileDialogTest, TypedNameGivesThePathWithItsOffsets) {
  struct Case {
    std::string typed;  // relative to the folder unless it starts with '/'
    const char* defExt;
    std::string expected;  // relative to the folder
    DWORD type = 1;        // nFilterIndex: 1 "*.txt", 2 "*.doc", 3 "*.*"
  };
  const std::vector<Case> cases = {
      {"a.txt\n", nullptr, "a.txt"},
      {"sub\ne.txt\n", nullptr, "sub/e.txt"},
      {"sub\n..\nNew.Name.doc\n", nullptr, "New.Name.doc"},
      {folder() + "/sub/Full.txt\n", nullptr, "sub/Full.txt"},
      {"note\n", "txt", "note.txt"},
      {"letter\n", "txt", "letter.doc", 2},
      {"any\n", "txt", "any.txt", 3},
      {"plain\n", nullptr, "plain", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::memset(file_, 0, sizeof file_);
    OPENFILENAMEA ofn = Ofn();
    ofn.lpstrDefExt = c.defExt;
    ofn.nFilterIndex = c.type;
    Type(c.typed);
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_LE(HeadlessPendingInput(), 1u);  // the release of the last key
    HeadlessClearInput();
    const std::string path = folder() + "/" + c.expected;
    EXPECT_EQ(std::string(file_), path);
    const size_t nameAt = path.rfind('/') + 1;
    EXPECT_EQ(ofn.nFileOffset, nameAt);
    // After the name's last dot; at the terminator for a name without one.
    const bool dotted = path.find('.', nameAt) != std::string::npos;
    EXPECT_EQ(ofn.nFileExtension, dotted ? path.rfind('.') + 1 : path.size());
    EXPECT_STREQ(file_ + ofn.nFileOffset, path.substr(nameAt).c_str());
    EXPECT_STREQ(title_, path.substr(nameAt).c_str());
  }
}

TEST_P(FileDialogTest, SmallBufferGivesTheSizeNeededAndCancelGivesNoError) {
  char small[8] = "";
  OPENFILENAMEA ofn = Ofn();
  ofn.lpstrFile = small;
  ofn.nMaxFile = sizeof small;
  Type("a.txt\n");
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  const size_t need = (folder() + "/a.txt").size() + 1;
  EXPECT_EQ(size_t(BYTE(small[0])) | (size_t(BYTE(small[1])) << 8), need);

  OPENFILENAMEA again = Ofn();
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_FALSE(GetOpenFileNameA(&again));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file_, "");
}

// The flags that check the name: each refused name shows a box and keeps
// the dialog open for the next try.
TEST_P(FileDialogTest, FlagsCheckTheNameBeforeAnswering) {
  struct Case {
    const char* what;
    bool save;
    DWORD flags;
    const char* typed;
    std::vector<int> answers;  // of the boxes, in order
    size_t boxes;
    BOOL result;
  };
  const std::vector<Case> cases = {
      {"replace refused then accepted", true, OFN_OVERWRITEPROMPT, "b.txt\n\n", {IDNO, IDYES}, 2, TRUE},
      {"no prompt without the flag", true, 0, "b.txt\n", {}, 0, TRUE},
      {"missing file refused", false, OFN_FILEMUSTEXIST, "zz.txt\n", {IDOK}, 1, FALSE},
      {"missing folder refused", false, OFN_PATHMUSTEXIST, "nowhere/zz.txt\n", {IDOK}, 1, FALSE},
      {"existing file taken", false, OFN_FILEMUSTEXIST, "d.doc\n", {}, 0, TRUE},
      {"creation refused then accepted", false, OFN_CREATEPROMPT, "new.txt\n\n", {IDNO, IDYES}, 2, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessClearMessageBoxes();
    for (int a : c.answers) HeadlessQueueMessageBoxAnswer(a);
    OPENFILENAMEA ofn = Ofn(c.flags);
    Type(c.typed);
    if (!c.result) HeadlessKeyPress(VK_ESCAPE);
    BOOL got = c.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(HeadlessMessageBoxes().size(), c.boxes);
    EXPECT_LE(HeadlessPendingInput(), 1u);  // the release of the last key
    HeadlessClearInput();
    HeadlessClearInput();
  }
}

TEST_P(FileDialogTest, ChoosingAFileTypeFiltersTheList) {
  std::vector<std::string> before, after;
  bool drives = false;
  std::string comboLabel;
  Steps({
      [&](HWND dialog) {
        before = Listed(dialog);
        HWND combo = GetDlgItem(dialog, cmb2);
        drives = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("/")) >= 0;
        char label[64] = "";
        if (HWND prev = GetWindow(combo, GW_HWNDPREV)) GetWindowTextA(prev, label, sizeof label);
        comboLabel = label;
        SetFocus(GetDlgItem(dialog, cmb1));
        HeadlessKeyPress(VK_DOWN);
      },
      [&](HWND dialog) {
        after = Listed(dialog);
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  OPENFILENAMEA ofn = Ofn();
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  // Patterns match without regard to case; folders are not files.
  EXPECT_EQ(before, (std::vector<std::string>{"b.txt", "c.TXT"}));
  EXPECT_EQ(after, (std::vector<std::string>{"d.doc"}));
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_TRUE(drives);
  // The classic box of mount points says what it lists: no drives here.
  if (!Explorer()) EXPECT_EQ(comboLabel, "File &systems:");
}

// The list-view style lists folders and files at once, each with its own
// picture (a folder, a sheet) drawn in the list; choosing a folder above in
// the "Look in" list goes there.
TEST_F(ComDlgTest, ListViewEntriesHaveFolderAndFilePicturesAndLookInGoesUp) {
  char file[512] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  const std::string sub = dir_.file("sub");
  ofn.lpstrInitialDir = sub.c_str();
  ofn.Flags = OFN_NOCHANGEDIR | OFN_EXPLORER;
  std::vector<int> images;
  bool imageList = false, picturesDiffer = false;
  std::string after;
  Steps({
      [&](HWND dialog) {
        // From sub up to its folder, by the Look in list's entry above it.
        HWND combo = GetDlgItem(dialog, cmb2);
        const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(dir_.path().c_str()));
        ASSERT_GE(at, 0);
        SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE), LPARAM(combo));
      },
      [&](HWND dialog) {
        char folder[1024] = "";
        SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
        after = folder;
        HWND list = GetDlgItem(dialog, lst1);
        const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
          LVITEMA item{};
          item.mask = LVIF_IMAGE | LVIF_PARAM;
          item.iItem = i;
          SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
          images.push_back(item.lParam == 1 ? 100 + item.iImage : item.iImage);
        }
        HIMAGELIST small = HIMAGELIST(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
        imageList = small && ImageList_GetImageCount(small) == 2;
        // The two pictures, drawn side by side on white, are not alike and
        // not blank.
        if (imageList) {
          HDC screen = GetDC(nullptr);
          HDC mem = CreateCompatibleDC(screen);
          HBITMAP bm = CreateCompatibleBitmap(screen, 32, 16);
          ReleaseDC(nullptr, screen);
          HGDIOBJ old = SelectObject(mem, bm);
          RECT all{0, 0, 32, 16};
          FillRect(mem, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
          ImageList_Draw(small, 0, mem, 0, 0, ILD_TRANSPARENT);
          ImageList_Draw(small, 1, mem, 16, 0, ILD_TRANSPARENT);
          int differ = 0, inkA = 0, inkB = 0;
          for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
              const COLORREF a = GetPixel(mem, x, y), b = GetPixel(mem, 16 + x, y);
              differ += a != b;
              inkA += a != RGB(255, 255, 255);
              inkB += b != RGB(255, 255, 255);
            }
          picturesDiffer = differ > 20 && inkA > 20 && inkB > 20;
          SelectObject(mem, old);
          DeleteObject(bm);
          DeleteDC(mem);
        }
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(after, dir_.path());
  // The folder "sub" with the folder picture (100 + 0), then b.txt and
  // c.TXT with the file picture.
  EXPECT_EQ(images, (std::vector<int>{100, 1, 1}));
  EXPECT_TRUE(imageList);
  EXPECT_TRUE(picturesDiffer);
}

// ---------------------------------------------------------------------------
// Hooks

struct HookLog {
  std::vector<UINT> codes;  // WM_NOTIFY codes (list-view style)
  int fileOk = 0;
  LPARAM initParam = 0;
  std::string folderPath, filePath, spec;
  bool pageHasControl = false, parentHasName = false;
  UINT fileOkMessage = 0;
};
HookLog gHook;

// Refuses the first name (answering 1 through DWLP_MSGRESULT) and takes the
// second; on the first try it asks the dialog what it would answer.
UINT_PTR CALLBACK Hook(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    gHook.initParam = lParam;
    gHook.pageHasControl = GetDlgItem(hwnd, 1200) != nullptr;
    gHook.parentHasName = GetDlgItem(GetParent(hwnd), edt1) != nullptr;
    return TRUE;
  }
  bool fileOk = false;
  if (message == WM_NOTIFY) {
    UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    gHook.codes.push_back(code);
    fileOk = code == CDN_FILEOK;
  } else if (gHook.fileOkMessage && message == gHook.fileOkMessage) {
    fileOk = true;
  }
  if (!fileOk) return FALSE;
  if (++gHook.fileOk > 1) return FALSE;
  if (message == WM_NOTIFY) {
    char buffer[512];
    HWND dialog = GetParent(hwnd);
    if (SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof buffer, LPARAM(buffer)) > 0) gHook.folderPath = buffer;
    if (SendMessageA(dialog, CDM_GETFILEPATH, sizeof buffer, LPARAM(buffer)) > 0) gHook.filePath = buffer;
    if (SendMessageA(dialog, CDM_GETSPEC, sizeof buffer, LPARAM(buffer)) > 0) gHook.spec = buffer;
  }
  SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 1);
  return TRUE;
}

TEST_P(FileDialogTest, HookAnsweringOneToFileOkKeepsTheDialogOpen) {
  gHook = HookLog{};
  gHook.fileOkMessage = RegisterWindowMessageA(FILEOKSTRINGA);
  // The caller's page: a child dialog with a control of its own.
  std::vector<BYTE> page = MakeTemplate(DS_CONTROL | WS_CHILD | DS_SETFONT, 0, 0, 200, 30, "",
                                        {{SS_LEFT | WS_CHILD | WS_VISIBLE, 0, 4, 4, 100, 10, 1200,
                                          TplName::Ord(0x82), TplName::Text("Preview"), {}}});
  OPENFILENAMEA ofn = Ofn(OFN_ENABLEHOOK | (Explorer() ? OFN_ENABLETEMPLATEHANDLE : 0));
  ofn.lpfnHook = Hook;
  ofn.hInstance = Explorer() ? reinterpret_cast<HINSTANCE>(page.data()) : nullptr;
  Type("a.txt\n\n");
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(gHook.fileOk, 2);
  EXPECT_LE(HeadlessPendingInput(), 1u);  // the release of the last key
    HeadlessClearInput();
  EXPECT_EQ(std::string(file_), folder() + "/a.txt");
  EXPECT_EQ(gHook.initParam, LPARAM(&ofn));
  if (Explorer()) {
    EXPECT_TRUE(gHook.pageHasControl);
    EXPECT_TRUE(gHook.parentHasName);
    ASSERT_FALSE(gHook.codes.empty());
    EXPECT_EQ(gHook.codes.front(), CDN_INITDONE);
    EXPECT_EQ(gHook.folderPath, folder());
    EXPECT_EQ(gHook.filePath, folder() + "/a.txt");
    EXPECT_EQ(gHook.spec, "a.txt");
  }
}

UINT_PTR CALLBACK RecordingHook(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) gHook.codes.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
  return FALSE;
}

// The list-view style tells its hook what the user does: a file clicked in
// the list (its name goes into the name field), a folder entered, a type
// chosen.
TEST_F(ComDlgTest, ListViewStyleNotifiesSelectionFolderAndType) {
  gHook = HookLog{};
  std::string named;
  std::vector<UINT> afterClick, afterFolder;
  char folder[512] = "";
  Steps({
      [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, lst1);
        // Item 0 is the folder "sub", item 1 the file "b.txt".
        RECT r{};
        r.left = LVIR_BOUNDS;
        ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, LPARAM(&r)));
        POINT p = {r.left + 4, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        HeadlessClick(p.x, p.y);
      },
      [&](HWND dialog) {
        char text[64] = "";
        GetDlgItemTextA(dialog, edt1, text, sizeof text);
        named = text;
        afterClick = gHook.codes;
        // The name field's text replaced by a folder's name.
        SetFocus(GetDlgItem(dialog, edt1));
        HeadlessKeyPress(VK_END);
        HeadlessKeyDown(VK_SHIFT);
        HeadlessKeyPress(VK_HOME);
        HeadlessKeyUp(VK_SHIFT);
        Type("sub\n");
      },
      [&](HWND dialog) {
        afterFolder = gHook.codes;
        SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
        SetFocus(GetDlgItem(dialog, cmb1));
        HeadlessKeyPress(VK_DOWN);
      },
      [&](HWND) { HeadlessKeyPress(VK_ESCAPE); },
  });
  char file[256] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir_.path().c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
  ofn.lpfnHook = RecordingHook;
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(named, "b.txt");
  ASSERT_FALSE(afterClick.empty());
  EXPECT_EQ(afterClick.front(), CDN_INITDONE);
  EXPECT_EQ(afterClick.back(), CDN_SELCHANGE);
  ASSERT_FALSE(afterFolder.empty());
  EXPECT_EQ(afterFolder.back(), CDN_FOLDERCHANGE);
  EXPECT_EQ(std::string(folder), dir_.path() + "/sub");
  ASSERT_FALSE(gHook.codes.empty());
  EXPECT_EQ(gHook.codes.back(), CDN_TYPECHANGE);
  EXPECT_EQ(ofn.nFilterIndex, 2u);
}

int gSwallowed = 0;

// Takes the first Cancel for itself: the dialog must not see it.
UINT_PTR CALLBACK SwallowingHook(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && gSwallowed++ == 0) return TRUE;
  return FALSE;
}

TEST_F(ComDlgTest, ClassicHookSeesTheDialogsMessagesFirst) {
  gSwallowed = 0;
  char file[256] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir_.path().c_str();
  ofn.Flags = OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
  ofn.lpfnHook = SwallowingHook;
  HeadlessKeyPress(VK_ESCAPE);
  Type("a.txt\n");
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(gSwallowed, 1);
  EXPECT_EQ(std::string(file), dir_.path() + "/a.txt");
}

// A classic caller's template replaces the dialog's own.
TEST_F(ComDlgTest, ClassicCallerTemplateReplacesOurs) {
  std::vector<BYTE> tpl = MakeTemplate(
      WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 200, 80, "Mine",
      {{ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 0, 4, 4, 100, 12, edt1, TplName::Ord(0x81),
        TplName::Text(""), {}},
       {LBS_HASSTRINGS | WS_CHILD | WS_VISIBLE, 0, 4, 20, 100, 40, lst1, TplName::Ord(0x83), TplName::Text(""), {}},
       {BS_DEFPUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE, 0, 120, 4, 40, 14, IDOK, TplName::Ord(0x80),
        TplName::Text("OK"), {}},
       {WS_TABSTOP | WS_CHILD | WS_VISIBLE, 0, 120, 20, 40, 14, 1300, TplName::Ord(0x80), TplName::Text("Extra"),
        {}}});
  char file[256] = "";
  bool extra = false;
  std::vector<std::string> listed;
  Steps({[&](HWND dialog) {
    extra = GetDlgItem(dialog, 1300) != nullptr;
    char name[64];
    for (int i = 0; i < int(SendDlgItemMessageA(dialog, lst1, LB_GETCOUNT, 0, 0)); ++i) {
      SendDlgItemMessageA(dialog, lst1, LB_GETTEXT, WPARAM(i), LPARAM(name));
      listed.push_back(name);
    }
    Type("a.txt\n");
  }});
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir_.path().c_str();
  ofn.Flags = OFN_ENABLETEMPLATEHANDLE | OFN_NOCHANGEDIR;
  ofn.hInstance = reinterpret_cast<HINSTANCE>(tpl.data());
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_TRUE(extra);
  EXPECT_EQ(listed, (std::vector<std::string>{"b.txt", "c.TXT"}));
  EXPECT_EQ(std::string(file), dir_.path() + "/a.txt");
}

// The list-view style's view buttons: a small toolbar whose details button
// (picture 3) switches the list to the report view when clicked.
TEST_F(ComDlgTest, ViewButtonsSwitchTheListToDetails) {
  int count = 0, detailsIndex = -1, detailsId = 0;
  BOOL checkedBefore = TRUE, checkedAfter = FALSE;
  LONG_PTR view = -1;
  HWND toolbar = nullptr;
  Steps({
      [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, lst1);
        char cls[32] = "";
        GetClassNameA(list, cls, sizeof cls);
        EXPECT_STREQ(cls, "SysListView32");
        toolbar = GetDlgItem(dialog, ctl1);
        GetClassNameA(toolbar, cls, sizeof cls);
        EXPECT_STREQ(cls, "ToolbarWindow32");
        ASSERT_NE(toolbar, nullptr);
        count = int(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
        // Every button has its picture in the toolbar's pictures.
        HIMAGELIST pictures = reinterpret_cast<HIMAGELIST>(SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
        ASSERT_NE(pictures, nullptr) << "the view buttons have no pictures";
        const int pictureCount = ImageList_GetImageCount(pictures);
        for (int i = 0; i < count; ++i) {
          TBBUTTON b{};
          ASSERT_TRUE(SendMessageA(toolbar, TB_GETBUTTON, WPARAM(i), LPARAM(&b)));
          EXPECT_LT(b.iBitmap, pictureCount) << "button " << i;
          if (b.iBitmap == VIEW_DETAILS) {
            detailsIndex = i;
            detailsId = b.idCommand;
          }
        }
        ASSERT_GE(detailsIndex, 0);
        checkedBefore = BOOL(SendMessageA(toolbar, TB_ISBUTTONCHECKED, WPARAM(detailsId), 0));
        RECT r{};
        ASSERT_TRUE(SendMessageA(toolbar, TB_GETITEMRECT, WPARAM(detailsIndex), LPARAM(&r)));
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(toolbar, &p);
        HeadlessClick(p.x, p.y);
      },
      [&](HWND dialog) {
        checkedAfter = BOOL(SendMessageA(toolbar, TB_ISBUTTONCHECKED, WPARAM(detailsId), 0));
        view = GetWindowLongPtrA(GetDlgItem(dialog, lst1), GWL_STYLE) & LVS_TYPEMASK;
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  char file[256] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir_.path().c_str();
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_GE(count, 2);
  EXPECT_FALSE(checkedBefore);
  EXPECT_TRUE(checkedAfter);
  EXPECT_EQ(view, LVS_REPORT);
}

}  // namespace

namespace {

UINT_PTR CALLBACK DefExtHook(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_TYPECHANGE)
    SendMessageA(GetParent(page), CDM_SETDEFEXT, 0, LPARAM(".doc"));
  return 0;
}

}  // namespace

// The page may replace the default extension while the dialog runs (a save
// dialog whose types have extensions of their own).
TEST_F(ComDlgTest, SetDefExtReplacesTheDefaultExtension) {
  Steps({
      [&](HWND dialog) {
        SetFocus(GetDlgItem(dialog, cmb1));
        HeadlessKeyPress(VK_DOWN);
      },
      [&](HWND dialog) {
        SetFocus(GetDlgItem(dialog, edt1));
        Type("letter\n");
      },
  });
  char file[256] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "txt";
  ofn.lpstrInitialDir = dir_.path().c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
  ofn.lpfnHook = DefExtHook;
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(std::string(file), dir_.path() + "/letter.doc");
}

namespace {

std::string gSelectedPath;

UINT_PTR CALLBACK SelectionHook(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_SELCHANGE) {
    char path[512] = "";
    SendMessageA(GetParent(page), CDM_GETFILEPATH, sizeof path, LPARAM(path));
    gSelectedPath = path;
  }
  return 0;
}

void ClickListItem(HWND dialog, int index) {
  HWND list = GetDlgItem(dialog, lst1);
  RECT r{};
  r.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, WPARAM(index), LPARAM(&r)));
  POINT p = {r.left + 4, (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  HeadlessClick(p.x, p.y);
}

}  // namespace

// A folder selected in the list is the path the page hears of; the file
// named in the field again once one is picked.
TEST_F(ComDlgTest, TheSelectedFolderIsTheCurrentPath) {
  std::string afterFile, afterFolder;
  Steps({
      [&](HWND dialog) { ClickListItem(dialog, 1); },  // b.txt
      [&](HWND dialog) {
        afterFile = gSelectedPath;
        ClickListItem(dialog, 0);  // the folder "sub"
      },
      [&](HWND) {
        afterFolder = gSelectedPath;
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  char file[256] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir_.path().c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
  ofn.lpfnHook = SelectionHook;
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(afterFile, dir_.path() + "/b.txt");
  EXPECT_EQ(afterFolder, dir_.path() + "/sub");
}

// Several quoted names answer the folder and the names, each ended by a
// zero; a name that does not exist keeps the dialog open.
TEST_F(ComDlgTest, SeveralQuotedNamesAnswerTheFolderAndTheNames) {
  size_t boxes = 0;
  Steps({
      [&](HWND dialog) {
        SetFocus(GetDlgItem(dialog, edt1));
        Type("\"b.txt\" \"nothere.txt\"\n");
      },
      [&](HWND dialog) {
        boxes = HeadlessMessageBoxes().size();
        SetDlgItemTextA(dialog, edt1, "\"b.txt\" \"c.TXT\"");
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      },
  });
  char file[256];
  std::memset(file, 'x', sizeof file);
  file[0] = 0;
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir_.path().c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(boxes, 1u);
  std::string expected = dir_.path() + std::string("\0b.txt\0c.TXT\0\0", 14);
  EXPECT_EQ(std::string(file, expected.size()), expected);
  EXPECT_EQ(ofn.nFileOffset, dir_.path().size() + 1);
}

// The extension a chosen type names: its first pattern's when that is one
// plain extension, in lower case; none for wildcards or a missing entry.
TEST(ComDlgTypeExtension, TheChosenTypesFirstPlainPatternInLowerCase) {
  static const char kFilter[] = "AVI movie\0*.avi\0PNG\0*.PNG\0PostScript\0*.ps;*.eps\0All\0*.*\0Some\0a*.txt\0";
  const struct {
    DWORD index;
    const char* extension;
  } cases[] = {{1, "avi"}, {2, "png"}, {3, "ps"}, {4, ""}, {5, ""}, {6, ""}, {0, ""}};
  for (const auto& c : cases) {
    OPENFILENAMEA ofn{};
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = c.index;
    EXPECT_EQ(CommDlgTypeExtension(&ofn), c.extension) << c.index;
  }
  EXPECT_EQ(CommDlgTypeExtension(nullptr), "");
}
