// CWinApp: the application object.  One exists at a time; AfxGetApp answers
// it.  It holds the program's names and its help file path, and its idle
// step empties the temporary window map.  The message loop and the frame
// windows come with the shell.
#pragma once

#include <string>

#include "platform/base/windef.h"
#include "platform/mfc/object.h"

class CWnd;

class CWinApp : public CObject {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // Becomes the application object (replacing none: a second live object
  // leaves the first one answering AfxGetApp).
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The names and the help file path; null until set.  A caller may point
  // them at text it keeps alive itself; the setters copy into the object.
  LPCSTR m_pszAppName;
  LPCSTR m_pszExeName;
  LPCSTR m_pszHelpFilePath;
  HINSTANCE m_hInstance;
  CWnd* m_pMainWnd;

  void SetHelpFilePath(LPCSTR path);  // null clears
  void SetAppName(LPCSTR name);

  virtual BOOL InitInstance();  // TRUE
  virtual int ExitInstance();   // 0
  // The idle step: empties the calling thread's temporary window and image-list maps.
  // FALSE (no more idle work wanted).
  virtual BOOL OnIdle(LONG lCount);

 private:
  std::string m_appName;
  std::string m_helpFilePath;
};

// The application object; null when none exists.
CWinApp* AfxGetApp();
