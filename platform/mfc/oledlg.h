// The insert-object and paste-special dialogs of a container, as far as a
// container without object servers needs them.  No object type is
// registered here, so the insert dialog has no type to offer: its box (or
// a chooser set by tests) offers inserting or linking a file by its name.  The paste-special
// dialog lists the added formats the data (the clipboard unless a data
// object is given) offers in a plain box (the list, a "Paste link" switch,
// OK and Cancel), or asks the chooser when one is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/mfc/oledata.h"

class CWnd;
class COleClientItem;

// Flags of the insert dialog.
enum : DWORD {
  IOF_SHOWHELP = 0x1,
  IOF_SELECTCREATENEW = 0x2,
  IOF_SELECTCREATEFROMFILE = 0x4,
  IOF_CHECKLINK = 0x8,
  IOF_DISABLELINK = 0x100,
  IOF_DISABLEDISPLAYASICON = 0x400,
};

// Flags of the paste-special dialog and of its entries.
enum : DWORD {
  PSF_SHOWHELP = 0x1,
  PSF_SELECTPASTE = 0x2,
  PSF_SELECTPASTELINK = 0x4,
  PSF_CHECKDISPLAYASICON = 0x8,
  PSF_DISABLEDISPLAYASICON = 0x10,
  OLEUIPASTE_PASTEONLY = 0,
  OLEUIPASTE_LINKTYPE1 = 1,
  OLEUIPASTE_PASTE = 0x200,
  OLEUIPASTE_LINKANYTYPE = 0x400,
  OLEUIPASTE_ENABLEICON = 0x800,
};

class COleInsertDialog {
 public:
  enum Selection { createNewItem = 1, insertFromFile = 2, linkToFile = 3 };

  explicit COleInsertDialog(DWORD dwFlags = IOF_SELECTCREATENEW, CWnd* pParentWnd = nullptr)
      : m_dwFlags(dwFlags), m_pParentWnd(pParentWnd) {}
  virtual ~COleInsertDialog() = default;

  // What the chooser answers (IDOK or IDCANCEL); without a chooser the
  // box's ("Insert Object": a greyed empty list of types, the file's name
  // and a link switch), whose OK chooses insertFromFile or linkToFile.
  // Counted.
  virtual INT_PTR DoModal();
  // Makes the chosen object in the item: the item's creation call for the
  // selection (which fails here).
  virtual BOOL CreateItem(COleClientItem* pItem);

  Selection GetSelectionType() const { return m_selection; }
  const std::string& GetPathName() const { return m_path; }
  const uint8_t* GetClassID() const { return m_classId; }

  // The chooser: the dialog's flags and excluded classes are readable; it
  // sets the selection, the path and the class; its answer is DoModal's.
  typedef INT_PTR (*Chooser)(COleInsertDialog* dialog);
  static void SetChooser(Chooser chooser);
  void Choose(Selection selection, const char* path, const uint8_t* classId = nullptr);

  static LONG DoModalCount();

  DWORD m_dwFlags;
  CWnd* m_pParentWnd;
  // Classes never offered (16 bytes each).
  std::vector<std::vector<uint8_t>> m_excludedClasses;

 private:
  Selection m_selection = createNewItem;
  std::string m_path;
  uint8_t m_classId[16] = {};
};

// One format the paste-special dialog may offer.
struct OlePasteEntry {
  FORMATETC etc;
  std::string name;
  std::string result;
  DWORD flags = 0;
};

class COlePasteSpecialDialog {
 public:
  enum Selection { pasteLink = 1, pasteNormal = 2, pasteStatic = 3, pasteOther = 4 };

  // No data object: the clipboard's data.
  explicit COlePasteSpecialDialog(DWORD dwFlags = PSF_SELECTPASTE, COleDataObject* pDataObject = nullptr,
                                  CWnd* pParentWnd = nullptr);
  virtual ~COlePasteSpecialDialog() = default;

  void AddFormat(const FORMATETC& formatEtc, LPCSTR lpszFormat, LPCSTR lpszResult, DWORD flags);
  // An entry of a format with its medium, its name and result the text of
  // nFormatID, icons allowed or not, pasted or linked.
  void AddFormat(UINT cf, DWORD tymed, UINT nFormatID, BOOL bEnableIcon, BOOL bLink);

  // The entries the data offers are listed; none: IDCANCEL.  Otherwise the
  // chooser's answer, or without one the box's (owned by the parent, else
  // the active window).
  virtual INT_PTR DoModal();
  // Makes the chosen object in the item (which fails here).
  virtual BOOL CreateItem(COleClientItem* pItem);

  const std::vector<OlePasteEntry>& Entries() const { return m_entries; }
  // The entries the data offers (indexes into Entries), in order.
  const std::vector<size_t>& Offered() const { return m_offered; }
  // The chosen entry (index into Entries); -1 before a choice.
  int GetPasteIndex() const { return m_chosen; }
  BOOL ChoseLink() const { return m_bLink; }
  Selection GetSelectionType() const;
  COleDataObject& DataObject() { return *m_pData; }

  // The chooser picks one of the offered entries (index into Entries) and
  // whether to link; its answer is DoModal's.
  typedef INT_PTR (*Chooser)(COlePasteSpecialDialog* dialog);
  static void SetChooser(Chooser chooser);
  // FALSE for an entry that is not offered.
  BOOL Choose(int entry, BOOL link);

  // The registered formats of an embedded object and of a link source.
  static UINT EmbeddedObjectFormat();
  static UINT LinkSourceFormat();

  DWORD m_dwFlags;
  CWnd* m_pParentWnd;

 private:
  COleDataObject m_clipboard;
  COleDataObject* m_pData;
  std::vector<OlePasteEntry> m_entries;
  std::vector<size_t> m_offered;
  int m_chosen = -1;
  BOOL m_bLink = FALSE;
};
