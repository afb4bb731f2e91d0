// CDocument: a document's data with its path and modified flag, stored to
// and loaded from a file through an archive (Serialize).  A document made
// by a template (doctempl.h) knows it (GetDocTemplate) and keeps the list
// of its views: the views enter and leave it themselves (AddView and
// RemoveView as they are created and destroyed), and it tells them about
// changes (UpdateAllViews).  Closing a document destroys the frames of its
// views and, when it deletes itself (m_bAutoDelete), the object; the last
// view going closes it too.  Saving asks for a name when there is none
// (the application's DoPromptFileName), and closing asks first whether to
// save the changes (SaveModified).
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/object.h"

class CArchive;
class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CObject {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument() = default;
  // Leaves the template (RemoveDocument) when it is still in one; views
  // still naming the document lose it.
  ~CDocument() override;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  const CString& GetTitle() const { return m_strTitle; }
  // Sets the title and updates the titles of the frames of its views.
  virtual void SetTitle(LPCSTR lpszTitle);
  const CString& GetPathName() const { return m_strPathName; }
  // Sets the path and makes its last part (after '/' or '\') the title.
  // With bAddToMRU the path enters the application's recent-file list.
  // The frames of the views get the new title (OnUpdateFrameTitle).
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


  // --- Template and views ---
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  // Enters a view (it shows this document from now on; OnChangedViewList
  // follows).  A view already in the list is not entered twice.
  virtual void AddView(CView* pView);
  // Takes a view out (it shows no document); OnChangedViewList follows.
  virtual void RemoveView(CView* pView);
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& rPosition) const;
  // OnUpdate(pSender, lHint, pHint) of every view but pSender, in the
  // order they were entered.
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
  // The list of views changed: the last view gone closes the document
  // (OnCloseDocument), unless it is already being closed or is no auto-
  // delete document.
  virtual void OnChangedViewList();

  // --- Closing and saving ---
  // Destroys the frames of its views (each frame once), deletes the
  // contents, and then deletes the document when m_bAutoDelete.
  virtual void OnCloseDocument();
  // Whether the frame may close: the frame holds the last of the views of
  // the document, SaveModified answers; otherwise TRUE.
  virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
  // Not modified: TRUE.  Otherwise the user is asked "Save changes to
  // <title>?" with Yes, No and Cancel: Yes saves (DoFileSave), No answers
  // TRUE, Cancel FALSE.
  virtual BOOL SaveModified();
  // Saves under the path; null asks for a name first (the application's
  // DoPromptFileName, offering the path or the title with the template's
  // extension; Cancel answers FALSE).  bReplace: the document takes the new
  // path as its own (a copy otherwise).  FALSE when the save failed.
  virtual BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE);
  // Saves under the document's own path; with none (or a read-only file)
  // as DoSave(null).
  virtual BOOL DoFileSave();
  // Commands of the document: 57603 Save (DoFileSave) and 57604 Save As
  // (DoSave(null)), both always enabled.  FALSE for other ids.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  CDocTemplate* m_pDocTemplate = nullptr;
  BOOL m_bAutoDelete = TRUE;     // OnCloseDocument deletes the object
  BOOL m_bEmbedded = FALSE;      // never set: no container is served
 protected:
  // OnUpdateFrameTitle of every frame that shows a view of the document.
  void UpdateFrameTitles();

  std::vector<CView*> m_viewList;
  BOOL m_bClosing = FALSE;  // inside OnCloseDocument
  CString m_strTitle;
  CString m_strPathName;
  BOOL m_bModified = FALSE;
};
