// CDocTemplate: what ties a document class to the frame and view classes
// that show it, and the texts that describe the document type.  The
// template's resource id names the string (its fields separated by '\n':
// window title, document name, new-file name, filter name, filter
// extension, registry type id, registry type name), and the frame's menu
// and accelerators of the same id.  The application keeps its templates
// (CWinApp::AddDocTemplate) and asks them, in order, which one opens a
// file (MatchDocType).
//
// CSingleDocTemplate keeps at most one document: opening another file or a
// new document reuses it (after asking it to save its changes), so the
// frame and its views stay.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

class CDocument;
class CFrameWnd;
struct CRuntimeClass;

class CDocTemplate : public CObject {
  DECLARE_DYNAMIC(CDocTemplate)

 public:
  // The fields of the template's string, in order.
  enum DocStringIndex {
    windowTitle,      // the frame's title (single-document frames)
    docName,          // the root of untitled names ("Scene" -> "Scene1")
    fileNewName,      // the type's name in a File New choice
    filterName,       // the file dialog's filter text, "Scenes (*.k3d)"
    filterExt,        // the extension with its dot, ".k3d"
    regFileTypeId,    // the registry's type id, "Kinra.Scene"
    regFileTypeName,  // the registry's type name, "Kinra Scene"
  };

  // How well a template matches a file, weakest first.
  enum Confidence {
    noAttempt,
    maybeAttemptForeign,
    maybeAttemptNative,
    yesAttemptForeign,
    yesAttemptNative,
    yesAlreadyOpen,
  };

  ~CDocTemplate() override;
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  // (Re)reads string m_nIDResource of the current resource handle; a
  // missing string leaves every field empty.
  virtual void LoadTemplate();
  // One field of the template's string; FALSE with rString empty when the
  // string has no such field or the field is empty.
  virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;

  // The template's open documents.
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
  // Enters the document (its m_pDocTemplate becomes this template) and
  // takes it out again (m_pDocTemplate null).
  virtual void AddDocument(CDocument* pDoc);
  virtual void RemoveDocument(CDocument* pDoc);

  // yesAlreadyOpen (with rpDocMatch the document) when a document of the
  // template has that path (compared without regard to case); else
  // yesAttemptNative when the path ends in the filter extension (without
  // regard to case); else yesAttemptForeign.  rpDocMatch is null unless
  // the document is open.
  virtual Confidence MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch);

  // A new document object of the document class, entered in the template;
  // null when the class cannot be made by name or is no CDocument.
  virtual CDocument* CreateNewDocument();
  // A new frame object of the frame class (on the heap), its window made by
  // LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, null,
  // context) with the context naming the view class, the document, this
  // template and pOther's active view.  Null, with no object left, when
  // either fails (a LoadFrame that answers FALSE leaves its object alive).
  virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
  // The frame's InitialUpdateFrame(pDoc, bMakeVisible).
  virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);

  // Asks every document of the template to save its changes; FALSE as soon
  // as one answers FALSE (the user cancelled).
  virtual BOOL SaveAllModified();
  // Closes every document of the template (OnCloseDocument, once each); a
  // document that does not go stays in the template.
  virtual void CloseAllDocuments(BOOL bEndSession);

  // Opens the file in a document of the template (null: a new document)
  // and shows it in a frame; the document, or null when it failed.
  virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
  // Gives an untitled document its title: the template's docName, or the
  // framework's "Untitled" when the template names none.
  virtual void SetDefaultTitle(CDocument* pDocument) = 0;

  // Commands routed to the template: none by default (FALSE).
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  // The container and server resources: kept only (no OLE here).
  void SetContainerInfo(UINT nIDOleInPlaceContainer) { m_nIDContainerResource = nIDOleInPlaceContainer; }
  void SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer = 0,
                     const CRuntimeClass* pOleFrameClass = nullptr, const CRuntimeClass* pOleViewClass = nullptr);

  UINT m_nIDResource;
  UINT m_nIDContainerResource = 0;
  UINT m_nIDServerResource = 0;    // embedded
  UINT m_nIDInPlaceResource = 0;   // in place
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;
  const CRuntimeClass* m_pOleFrameClass = nullptr;
  const CRuntimeClass* m_pOleViewClass = nullptr;
  CString m_strDocStrings;  // the whole string of m_nIDResource

 protected:
  // Loads the template's string at once (LoadTemplate); AddDocTemplate
  // loads it again, so a template made before the resources were set up
  // still gets its texts.
  CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
               const CRuntimeClass* pViewClass);
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)

 public:
  CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                     const CRuntimeClass* pViewClass);
  // Leaves a document that is still open to its own closing; it no longer
  // names the template.
  ~CSingleDocTemplate() override;

  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& rPos) const override;
  // One document at a time: adding a second one is refused (ignored).
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument* pDoc) override;

  // With no document yet: a new document and a new frame (CreateNewFrame);
  // OnNewDocument or OnOpenDocument runs, then InitialUpdateFrame.  A
  // failure destroys the frame (and with it the document) and answers null.
  // With the one document: it is asked SaveModified first (FALSE answers
  // null, nothing changed), then reinitialised in place (OnNewDocument or
  // OnOpenDocument; a failed open leaves it untitled and empty), and its
  // frame updated again (InitialUpdateFrame; the first time a frame shows
  // it becomes the application's main window when there is none).  An
  // opened path becomes the document's path name (and enters the recent
  // file list).
  CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* pDocument) override;

  CDocument* m_pOnlyDoc = nullptr;
};
