// Data exchange without OLE: a data source put on the clipboard and read
// back through a data object, a drag carried to a view through its drop
// target, the container document's item list, a client item with an
// in-process object, and the two dialogs' stand-ins.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/kernel/globalmem.h"
#include "platform/mfc/file.h"
#include "platform/mfc/oledata.h"
#include "platform/mfc/oledlg.h"
#include "platform/mfc/oledoc.h"
#include "platform/mfc/oleitem.h"
#include "platform/mfc/view.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "tests/platform/user/fixture.h"

namespace {

class OleDataTest : public UserTest {};

// Reads from the current position, so the file must stand at its start. An empty file skips the
// read.
std::string Read(CFile* file) {
  std::string s(file->GetLength(), '\0');
  if (!s.empty()) file->Read(s.data(), (UINT)s.size());
  return s;
}

TEST_F(OleDataTest, ADataSourceOnTheClipboardIsReadBackFormatByFormat) {
  const UINT a = ::RegisterClipboardFormatA("Test Format A");
  const UINT b = ::RegisterClipboardFormatA("Test Format B");
  // Made with new because a SetClipboard that succeeds takes the source over and deletes it.
  auto* source = new COleDataSource;
  ASSERT_TRUE(source->CacheBytes((CLIPFORMAT)a, "alpha", 5));
  ASSERT_TRUE(source->CacheBytes((CLIPFORMAT)b, "beta", 4));
  ASSERT_TRUE(source->CacheBytes((CLIPFORMAT)a, "ALPHA!", 6));  // replaces the first
  ASSERT_TRUE(source->SetClipboard());                          // the source is gone
  EXPECT_TRUE(::IsClipboardFormatAvailable(a));

  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  data.BeginEnumFormats();
  FORMATETC etc;
  std::vector<UINT> seen;
  while (data.GetNextFormat(&etc)) seen.push_back(etc.cfFormat);
  // Caching format a again replaced its bytes in place: it is listed once and still comes before
  // b.
  EXPECT_EQ(seen, (std::vector<UINT>{a, b}));
  EXPECT_TRUE(data.IsDataAvailable((CLIPFORMAT)b));
  EXPECT_FALSE(data.IsDataAvailable(CF_TEXT));

  HGLOBAL block = data.GetGlobalData((CLIPFORMAT)a);
  ASSERT_NE(block, nullptr);
  std::string bytes;
  ASSERT_TRUE(OleBlockBytes(block, &bytes));
  EXPECT_EQ(bytes, "ALPHA!");
  GlobalFree(block);  // a copy: the clipboard keeps its own
  // The file belongs to the caller, hence the unique_ptr.
  std::unique_ptr<CFile> file(data.GetFileData((CLIPFORMAT)b));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Read(file.get()), "beta");
  // A format that is not there gives null from both readers.
  EXPECT_EQ(data.GetGlobalData(CF_TEXT), nullptr);
  EXPECT_EQ(data.GetFileData(CF_TEXT), nullptr);
}

TEST_F(OleDataTest, AClipboardHeldOpenElsewhereOffersNothingAndKeepsTheSource) {
  HWND other = TopLevel();
  // While another window holds the clipboard open, this test can neither read it nor put anything
  // on it.
  ASSERT_TRUE(::OpenClipboard(other));
  COleDataObject data;
  data.AttachClipboard();
  EXPECT_FALSE(data.IsDataAvailable(CF_TEXT));
  COleDataSource source;  // on the stack: a refused SetClipboard must not delete it
  source.CacheBytes(CF_TEXT, "x", 1);
  EXPECT_FALSE(source.SetClipboard());
  ::CloseClipboard();
  std::string bytes;
  // The refusal must leave the cached bytes in the source, so a caller could try again.
  EXPECT_TRUE(source.Data(CF_TEXT, &bytes));
  EXPECT_EQ(bytes, "x");
}

// A view that records the drag's calls and answers with a fixed effect.
class DragView : public CView, public COleDropSink {
 public:
  // Keeps the address of the data object, so the test can tell that the very object dragged was
  // passed on. The returned effect decides whether the drag goes on.
  DWORD OnDragEnter(COleDataObject* d, DWORD keys, CPoint p) override {
    calls += "enter ";
    lastKeys = keys;
    lastPoint = p;
    lastData = d;
    return enterEffect;
  }
  DWORD OnDragOver(COleDataObject*, DWORD keys, CPoint) override {
    calls += "over ";
    lastKeys = keys;
    return enterEffect;
  }
  void OnDragLeave() override { calls += "leave "; }
  // Records the effect agreed on during the drag; TRUE says the data was taken.
  BOOL OnDrop(COleDataObject*, DWORD effect, CPoint) override {
    calls += "drop ";
    dropEffect = effect;
    return TRUE;
  }
  void OnDraw(HDC) override {}
  // CView deletes itself here by default. These views live on the stack, so the override does
  // nothing.
  void PostNcDestroy() override {}
  std::string calls;
  DWORD enterEffect = DROPEFFECT_COPY, lastKeys = 0, dropEffect = 0;
  CPoint lastPoint;
  COleDataObject* lastData = nullptr;
};

TEST_F(OleDataTest, AScriptedDragReachesTheViewThroughItsRegisteredTarget) {
  HWND top = TopLevel();
  DragView view;
  ASSERT_TRUE(view.Create(nullptr, "v", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, CWnd::FromHandle(top), 1));
  COleDataSource source;
  source.CacheBytes(CF_TEXT, "t", 1);
  COleDataObject data;
  // FALSE leaves the source with the test, where it sits on the stack. It is declared before data
  // and so outlives it.
  data.Attach(&source, FALSE);

  // Without a target nothing is taken.
  BOOL dropped = TRUE;
  // dropped starts as TRUE, so finding FALSE proves that the call wrote it.
  EXPECT_EQ(OleScriptedDrag(view.GetSafeHwnd(), &data, 0, POINT{3, 4}, &dropped), DROPEFFECT_NONE);
  EXPECT_FALSE(dropped);
  EXPECT_EQ(view.calls, "");

  COleDropTarget target;
  ASSERT_TRUE(target.Register(&view));
  COleDropTarget second;
  EXPECT_FALSE(second.Register(&view));  // one target per window
  // An accepted drag goes through enter, over and drop, with the key state handed along unchanged.
  EXPECT_EQ(OleScriptedDrag(view.GetSafeHwnd(), &data, MK_CONTROL, POINT{3, 4}, &dropped), DROPEFFECT_COPY);
  EXPECT_TRUE(dropped);
  EXPECT_EQ(view.calls, "enter over drop ");
  EXPECT_EQ(view.lastKeys, (DWORD)MK_CONTROL);
  EXPECT_EQ(view.lastPoint.x, 3);
  EXPECT_EQ(view.lastData, &data);
  EXPECT_EQ(view.dropEffect, (DWORD)DROPEFFECT_COPY);

  // A refusal ends in a leave.
  view.calls.clear();
  view.enterEffect = DROPEFFECT_NONE;
  // A refusal on entering skips both over and drop, and the view is told to leave.
  EXPECT_EQ(OleScriptedDrag(view.GetSafeHwnd(), &data, 0, POINT{1, 1}, &dropped), DROPEFFECT_NONE);
  EXPECT_EQ(view.calls, "enter leave ");
  EXPECT_FALSE(dropped);

  target.Revoke();
  view.calls.clear();
  // With the target revoked, the window still exists but its view hears nothing of the drag.
  EXPECT_EQ(OleDragEnter(view.GetSafeHwnd(), &data, 0, POINT{1, 1}), DROPEFFECT_NONE);
  EXPECT_EQ(view.calls, "");
  view.DestroyWindow();
}

// An in-process object: two formats, an extent, a drawing and a verb.
class TestObject : public COleItemObject {
 public:
  // Offers CF_DIB although Data refuses it. Availability is thus answered from this list, and
  // bytes from Data.
  std::vector<WORD> Formats() override { return {CF_TEXT, CF_DIB}; }
  bool Data(WORD f, std::string* bytes) override {
    if (f != CF_TEXT) return false;
    *bytes = "object";
    return true;
  }
  bool Extent(DWORD, SIZE* e) override {
    *e = SIZE{2540, 1270};
    return true;
  }
  bool Draw(HDC, const RECT& r, DWORD aspect) override {
    drawn = r;
    drawnAspect = aspect;
    return true;
  }
  // Accepts opening and no other verb, so a test can see a refused verb leave the item's state
  // alone.
  bool DoVerb(LONG verb) override { return verb == OLEIVERB_OPEN; }
  void Released() override { ++released; }
  RECT drawn{};
  DWORD drawnAspect = 0;
  int released = 0;
};

TEST_F(OleDataTest, AClientItemPassesOnItsObjectAndEveryCreationFails) {
  COleDocument doc;
  // The document is on the stack, so it must not delete itself.
  doc.m_bAutoDelete = FALSE;
  // The constructor enters the item in the document's list; no separate AddItem is needed.
  auto* item = new COleClientItem(&doc);
  ASSERT_EQ(doc.Items().size(), 1u);
  EXPECT_EQ(item->GetDocument(), &doc);
  EXPECT_EQ(item->GetItemState(), COleClientItem::emptyState);
  SIZE size{};
  // With no object set there is nothing to ask, so extent and verb both fail and the state stays
  // empty.
  EXPECT_FALSE(item->GetExtent(&size));
  EXPECT_FALSE(item->DoVerb(OLEIVERB_OPEN, nullptr));
  COleDataObject none;
  item->AttachDataObject(none);
  EXPECT_FALSE(none.IsDataAvailable(CF_TEXT));

  COleDataObject source;
  // Every way of creating an embedded, static or linked object reports failure; an object arrives
  // through SetObject alone in this test.
  EXPECT_FALSE(item->CreateFromData(&source));
  EXPECT_FALSE(item->CreateStaticFromData(&source));
  EXPECT_FALSE(item->CreateLinkFromData(&source));
  EXPECT_FALSE(item->CreateFromFile("/tmp/x"));
  EXPECT_FALSE(item->CreateLinkFromFile("/tmp/x"));
  EXPECT_FALSE(item->CreateNewItem(nullptr));

  TestObject object;
  item->SetObject(&object);
  EXPECT_EQ(item->GetItemState(), COleClientItem::loadedState);
  ASSERT_TRUE(item->GetExtent(&size, DVASPECT_ICON));
  EXPECT_EQ(size.cx, 2540);
  COleDataObject data;
  item->AttachDataObject(data);
  EXPECT_TRUE(data.IsDataAvailable(CF_DIB));
  std::string bytes;
  EXPECT_TRUE(data.GetBytes(CF_TEXT, &bytes));
  EXPECT_EQ(bytes, "object");
  // The refused verb must not move the item to openState. The next one, accepted, does.
  EXPECT_FALSE(item->DoVerb(OLEIVERB_HIDE, nullptr));
  ASSERT_TRUE(item->DoVerb(OLEIVERB_OPEN, nullptr));
  EXPECT_EQ(item->GetItemState(), COleClientItem::openState);
  // Closing ends the open state but keeps the object, so the item returns to loaded and not to
  // empty.
  item->Close();
  EXPECT_EQ(item->GetItemState(), COleClientItem::loadedState);

  item->Delete();  // leaves the document and lets go of the object
  EXPECT_TRUE(doc.Items().empty());
  // The object is on the stack and is told of its release once, without being deleted.
  EXPECT_EQ(object.released, 1);
}

class SelectingView : public CView, public COleSelectionOwner {
 public:
  // Compares addresses only. With a and b both null, no real item matches, so a new view selects
  // nothing.
  BOOL IsSelected(const CObject* o) const override { return o == a || o == b; }
  void OnDraw(HDC) override {}
  const CObject* a = nullptr;
  const CObject* b = nullptr;
};

TEST_F(OleDataTest, TheDocumentKeepsItsItemsAndFindsThePrimarySelection) {
  auto* doc = new COleDocument;
  doc->m_bAutoDelete = FALSE;
  COleClientItem* one = new COleClientItem(doc);
  COleClientItem* two = new COleClientItem(doc);
  SelectingView view;
  // A primary selection means exactly one selected item: none gives null, and so do two further
  // down.
  EXPECT_EQ(doc->GetPrimarySelectedItem(&view), nullptr);
  view.a = two;
  EXPECT_EQ(doc->GetPrimarySelectedItem(&view), two);
  view.b = one;  // two selected: no primary one
  EXPECT_EQ(doc->GetPrimarySelectedItem(&view), nullptr);

  // An item moves between documents; a removed one names none.
  COleDocument other;
  other.m_bAutoDelete = FALSE;
  // Adding the item to a second document also takes it out of the first, whose list drops from two
  // to one.
  other.AddItem(one);
  EXPECT_EQ(one->GetDocument(), &other);
  EXPECT_EQ(doc->Items().size(), 1u);
  other.RemoveItem(one);
  EXPECT_EQ(one->GetDocument(), nullptr);
  // Once removed, the item belongs to no document, so the test has to delete it.
  delete one;
  // The document deletes what is left (the sanitizer sees a leak otherwise).
  delete doc;
}

// Declared ahead because the first paste-special test uses it before its definition.
BOOL PressCancel(void* context);

// Choose takes an entry's index among the added formats, not its place in the offered list. With
// {1, 2} offered, back() is entry 2.
INT_PTR ChooseSecondOffered(COlePasteSpecialDialog* d) {
  return d->Choose((int)d->Offered().back(), FALSE) ? IDOK : IDCANCEL;
}

INT_PTR ChooseLinkOfFirst(COlePasteSpecialDialog* d) {
  return d->Choose((int)d->Offered().front(), TRUE) ? IDOK : IDCANCEL;
}

// Entry 0 was added but the data lacks its format, so Choose refuses and the dialog counts as
// cancelled.
INT_PTR ChooseUnoffered(COlePasteSpecialDialog* d) {
  return d->Choose(0, FALSE) ? IDOK : IDCANCEL;
}

TEST_F(OleDataTest, PasteSpecialListsOnlyTheAddedFormatsTheDataOffers) {
  const UINT a = ::RegisterClipboardFormatA("Test Format A");
  COleDataSource source;
  source.CacheBytes(CF_TEXT, "t", 1);
  source.CacheBytes(CF_DIB, "d", 1);
  COleDataObject data;
  data.Attach(&source, FALSE);
  COlePasteSpecialDialog dialog(PSF_SELECTPASTE, &data);
  FORMATETC etc;
  // Registered and added to the dialog but absent from the source, so it takes index 0 without
  // being offered.
  etc.cfFormat = (CLIPFORMAT)a;
  dialog.AddFormat(etc, "A", "A", OLEUIPASTE_PASTE);
  etc.cfFormat = CF_TEXT;
  dialog.AddFormat(etc, "Text", "Text", OLEUIPASTE_PASTE);
  etc.cfFormat = CF_DIB;
  dialog.AddFormat(etc, "Picture", "Picture", OLEUIPASTE_PASTE);

  COlePasteSpecialDialog::SetChooser(nullptr);
  int done = 0;
  // DoModal does not return until its box is closed, so the hook that presses the button is
  // installed beforehand. It is removed afterwards because it holds the address of a local.
  HeadlessSetIdleHook(PressCancel, &done);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // the box, cancelled
  HeadlessSetIdleHook(nullptr, nullptr);
  // Indices refer to the order of AddFormat calls: Text is 1 and Picture is 2.
  EXPECT_EQ(dialog.Offered(), (std::vector<size_t>{1, 2}));

  COlePasteSpecialDialog::SetChooser(ChooseSecondOffered);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPasteIndex(), 2);
  EXPECT_EQ(dialog.GetSelectionType(), COlePasteSpecialDialog::pasteStatic);
  COleClientItem item;
  // Even an accepted choice creates no item.
  EXPECT_FALSE(dialog.CreateItem(&item));

  COlePasteSpecialDialog::SetChooser(ChooseLinkOfFirst);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPasteIndex(), 1);
  EXPECT_EQ(dialog.GetSelectionType(), COlePasteSpecialDialog::pasteLink);

  // An entry the data does not offer cannot be chosen.
  COlePasteSpecialDialog::SetChooser(ChooseUnoffered);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  COlePasteSpecialDialog::SetChooser(nullptr);
}

// Picks the second line of the paste-special box, ticks the link switch
// and presses OK, once.
BOOL PickSecondAndLink(void* context) {
  // The hook may be called again while the box is still closing. Setting done as soon as the box
  // is found makes the script act once, and later calls return FALSE.
  auto* done = static_cast<int*>(context);
  if (*done) return FALSE;
  HWND box = ::FindWindowA(nullptr, "Paste Special");
  if (!box) return FALSE;
  *done = 1;
  // Three formats were added and one is not offered, which leaves two lines.
  EXPECT_EQ(::SendDlgItemMessageA(box, 100, LB_GETCOUNT, 0, 0), 2);
  char line[64] = "";
  ::SendDlgItemMessageA(box, 100, LB_GETTEXT, 1, (LPARAM)line);
  EXPECT_STREQ(line, "Picture");
  ::SendDlgItemMessageA(box, 100, LB_SETCURSEL, 1, 0);
  ::CheckDlgButton(box, 101, BST_CHECKED);
  ::PostMessageA(box, WM_COMMAND, IDOK, 0);
  // OK was posted and not sent, so the box handles it after this hook has returned.
  return TRUE;
}

// The cancelling counterpart of the hook above; its counter must be reset to 0 before every dialog
// it is to close.
BOOL PressCancel(void* context) {
  auto* done = static_cast<int*>(context);
  if (*done) return FALSE;
  HWND box = ::FindWindowA(nullptr, "Paste Special");
  if (!box) return FALSE;
  *done = 1;
  ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

TEST_F(OleDataTest, WithoutAChooserPasteSpecialAsksInItsBox) {
  HWND owner = TopLevel();
  COleDataSource source;
  source.CacheBytes(CF_TEXT, "t", 1);
  source.CacheBytes(CF_DIB, "d", 1);
  COleDataObject data;
  data.Attach(&source, FALSE);
  COlePasteSpecialDialog dialog(PSF_SELECTPASTE, &data, CWnd::FromHandle(owner));
  FORMATETC etc;
  etc.cfFormat = CF_TEXT;
  dialog.AddFormat(etc, "Text", "Text", OLEUIPASTE_PASTE);
  etc.cfFormat = CF_ENHMETAFILE;  // not offered: not listed
  dialog.AddFormat(etc, "Metafile", "Metafile", OLEUIPASTE_PASTE);
  etc.cfFormat = CF_DIB;
  dialog.AddFormat(etc, "Picture", "Picture", OLEUIPASTE_PASTE);
  COlePasteSpecialDialog::SetChooser(nullptr);
  int done = 0;
  HeadlessSetIdleHook(PickSecondAndLink, &done);
  const INT_PTR answer = dialog.DoModal();
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(done, 1);
  ASSERT_EQ(answer, IDOK);
  EXPECT_EQ(dialog.GetPasteIndex(), 2);
  EXPECT_TRUE(dialog.ChoseLink());
  // A modal box disables its owner while it runs and must enable it again on the way out.
  EXPECT_TRUE(::IsWindowEnabled(owner));

  // With done left at 1 the hook would do nothing and the box would stay open.
  done = 0;
  HeadlessSetIdleHook(PressCancel, &done);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(done, 1);
  // The same dialog object held 2 from the run before; cancelling clears it to -1.
  EXPECT_EQ(dialog.GetPasteIndex(), -1);
}

INT_PTR InsertFromFile(COleInsertDialog* d) {
  d->Choose(COleInsertDialog::insertFromFile, "/tmp/picture.art");
  return IDOK;
}

// Drives the insert box once: OK with an empty name first (it must stay),
// then the name and the link switch of the script, then OK or Cancel.
struct InsertScript {
  // The first three fields are the script's input, in the order the test initialises them. The
  // rest is what the hook saw, checked after the box has closed.
  const char* path;
  bool link;
  UINT press;
  int done = 0;
  bool typesGreyed = false, fileChosen = false, stayedOnEmpty = false;
};

BOOL FillInsertBox(void* context) {
  auto* s = static_cast<InsertScript*>(context);
  if (s->done) return FALSE;
  HWND box = ::FindWindowA(nullptr, "Insert Object");
  if (!box) return FALSE;
  s->done = 1;
  // Offering no object types shows in two ways: both controls are disabled and the list has no
  // lines.
  s->typesGreyed = !::IsWindowEnabled(::GetDlgItem(box, 110)) && !::IsWindowEnabled(::GetDlgItem(box, 111)) &&
                   ::SendDlgItemMessageA(box, 111, LB_GETCOUNT, 0, 0) == 0;
  // Read before the script changes anything, so this is the box's own initial choice.
  s->fileChosen = ::IsDlgButtonChecked(box, 112) == BST_CHECKED;
  ::SendMessageA(box, WM_COMMAND, IDOK, 0);
  // The OK above was sent, not posted, so it has been handled by now. With no name entered the box
  // must still be there.
  s->stayedOnEmpty = ::IsWindow(box) && ::IsWindowVisible(box);
  ::SetDlgItemTextA(box, 114, s->path);
  ::CheckDlgButton(box, 115, s->link ? BST_CHECKED : BST_UNCHECKED);
  ::PostMessageA(box, WM_COMMAND, s->press, 0);
  return TRUE;
}

TEST_F(OleDataTest, TheInsertDialogHasNoTypesAndItsChoiceCreatesNothing) {
  COleInsertDialog::SetChooser(nullptr);
  COleInsertDialog dialog;
  // The count runs on across tests, so the check below compares against this starting value.
  const LONG asked = COleInsertDialog::DoModalCount();
  // Without a chooser its box asks for a file: inserted, linked or neither.
  struct Case {
    const char* path;
    bool link;
    UINT press;
    INT_PTR answer;
    COleInsertDialog::Selection selection;
  } cases[] = {
      {"/tmp/drawing.art", false, IDOK, IDOK, COleInsertDialog::insertFromFile},
      {"/tmp/linked.art", true, IDOK, IDOK, COleInsertDialog::linkToFile},
      {"/tmp/none.art", false, IDCANCEL, IDCANCEL, COleInsertDialog::linkToFile},
  };
  // All rows share one dialog, so their order matters. The cancelled third row expects linkToFile
  // because that is what the second row left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    InsertScript script{c.path, c.link, c.press};
    // Cleared for each row, so the single beep counted below is the one for the empty name.
    HeadlessClearBeeps();
    HeadlessSetIdleHook(FillInsertBox, &script);
    EXPECT_EQ(dialog.DoModal(), c.answer);
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(script.done, 1);
    EXPECT_TRUE(script.typesGreyed);
    EXPECT_TRUE(script.fileChosen);
    // This also shows that the name field starts empty each time, even after an earlier row chose
    // a path.
    EXPECT_TRUE(script.stayedOnEmpty);
    EXPECT_EQ(HeadlessBeeps().size(), 1u);
    EXPECT_EQ(dialog.GetSelectionType(), c.selection);
    if (c.answer == IDOK) {
      EXPECT_EQ(dialog.GetPathName(), c.path);
    }
  }
  // A cancelled run counts like the others, which gives three. The chooser run comes after this
  // check.
  EXPECT_EQ(COleInsertDialog::DoModalCount(), asked + 3);
  COleInsertDialog::SetChooser(InsertFromFile);
  // With a chooser set, DoModal takes its answer without needing the idle hook to work a box.
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetSelectionType(), COleInsertDialog::insertFromFile);
  EXPECT_EQ(dialog.GetPathName(), "/tmp/picture.art");
  COleClientItem item;
  EXPECT_FALSE(dialog.CreateItem(&item));
  COleInsertDialog::SetChooser(nullptr);
}

}  // namespace
