// The movie-and-picture file list of the backdrop and sky pages: an
// owner-drawn list box that shows each file name without its extension
// (FileListLabel), movies (item data not 0) in bold at the left edge and
// pictures 2 pixels in, the selected entry in the highlight colours and no
// focus rectangle.  Also the routines that fill such a list and classify
// its entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/dialogs/folderpick.h"
#include "platform/mfc/listbox.h"

class CFileNameListBox : public CListBox {
 public:
  CFileNameListBox();
  ~CFileNameListBox() override;
  CFileNameListBox(const CFileNameListBox&) = delete;
  CFileNameListBox& operator=(const CFileNameListBox&) = delete;

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // The template gives the item height.
  void MeasureItem(LPMEASUREITEMSTRUCT) override {}

  HFONT NormalFont() const { return m_normal; }
  HFONT BoldFont() const { return m_bold; }

 private:
  HFONT m_normal = nullptr;
  HFONT m_bold = nullptr;
};

// What the list shows for its entry `index` (whose text is the whole file
// name): the name without its extension, or, when another entry has the
// same name before its extension, that name with the extension in
// brackets ("pic (png)"), so that files differing only in their
// extension can be told apart.  A name without a dot is shown whole.
std::string FileListLabel(HWND list, int index);

// Kinds of a list entry.
enum : int32_t {
  kFileKindNoName = -1,  // no dot in the name
  kFileKindOther = 0,
  kFileKindMovie = 1,
  kFileKindPicture = 2,
  kFileKindNone = 3,  // the no-file entry (text 61503)
};
enum : int { IDS_NO_FILE_ENTRY = 61503 };

// The entry's kind, tested in this order: the no-file text; no dot; "*"
// and the upper-cased extension among the import filters' picture
// patterns; ".AVI".  The extension is upper-cased in place.
int32_t ClassifyMovieOrPicture(char* name);
// Fills the list: the folder's "*.avi" files (item data 1), then the files
// of each picture pattern of the import filters (item data 0), then the
// no-file entry inserted first and selected.  1 when any file was found.
// A folder whose patterns would make a path over 259 characters finds
// nothing.
int32_t ListMovieAndPictureFiles(HWND list, const char* folder);
// The folder picker's types for such a list: every movie and picture the
// list takes (text 61504), the movies (61505), then each picture type of
// the import filters as the filter manager names it.
std::vector<FolderPickType> MovieAndPictureTypes();
enum : int { IDS_MOVIES_AND_PICTURES = 61504, IDS_MOVIES = 61505 };
