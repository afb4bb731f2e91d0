// CDocument: a document's data with its path and modified flag, stored to
// and loaded from a file through an archive (Serialize).  Views, templates
// and the frame's commands are not here; whoever opens and saves documents
// (the shell's templates) calls OnNewDocument / OnOpenDocument /
// OnSaveDocument and sets the path name after a success.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/object.h"

class CArchive;

class CDocument : public CObject {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument() = default;
  ~CDocument() override = default;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
  const CString& GetPathName() const { return m_strPathName; }
  // Sets the path and makes its last part (after '/' or '\') the title.
  // bAddToMRU is kept for the callers; there is no recent-file list here.
  virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);

  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  // Empties the document: contents deleted, no path, not modified.  TRUE.
  virtual BOOL OnNewDocument();
  // Loads the file: the contents are deleted, then Serialize reads the
  // file through a loading archive (m_pDocument is this document).  TRUE,
  // not modified, on success.  A file that does not open or a read that
  // throws is reported (ReportSaveLoadException) and answers FALSE with the
  // contents deleted and the flag cleared; the exception goes no further.
  virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
  // Stores the document: Serialize writes into memory, then the bytes
  // replace the file in one rename (a new file in the same folder, the old
  // file's permissions kept), so a failed save leaves the previous file as
  // it was.  TRUE and not modified on success; a failure is reported and
  // answers FALSE with the flag unchanged.
  virtual BOOL OnSaveDocument(LPCSTR lpszPathName);
  // Deletes the document's data; the base has none.
  virtual void DeleteContents() {}
  // Tells the user why a load or save failed.  The base tells nobody: the
  // shell overrides it with its message box.  The exception stays the
  // caller's (do not Delete it).
  virtual void ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving) {}

 protected:
  CString m_strTitle;
  CString m_strPathName;
  BOOL m_bModified = FALSE;
};
