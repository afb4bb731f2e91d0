// The file-name dialog (template 227): asks for the name of a new file of
// one kind.  Names with a character of text 10126 are refused (message
// 180); the kind's extension (text 178 from its second character on) is
// appended when the name does not end in it (compared without regard to
// case); an existing file asks before it is replaced (message 235).
//
// The caller's buffer holds at least 260 characters: the name field takes
// at most 259 less the extension's length, so the accepted name with its
// extension and terminator always fits.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialogs/dlghlp.h"

enum : int {
  IDD_FILE_NAME = 227,
  IDC_FILE_NAME_EDIT = 1004,
  IDS_FILE_NAME_FORBIDDEN = 10126,
  IDS_FILE_NAME_PATTERN = 178,
  IDS_FILE_NAME_REFUSED = 180,
  IDS_FILE_NAME_REPLACE = 235,
};
enum : int { kFileNameRoom = 260 };

class CFileNameDlg : public CDlgHlp {
 public:
  // The name buffer (kFileNameRoom characters; may be null); the folder an
  // existing file is looked up in (null or empty: the current folder).
  CFileNameDlg(char* name, CWnd* pParentWnd, const char* folder = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The extension of text 178 (".SRF"); empty when the text is missing.
  static std::string Extension();
  // The name with the extension appended unless it already ends in it.
  static std::string WithExtension(const std::string& name, const std::string& extension);

 protected:
  afx_msg void OnNameChange();
  DECLARE_MESSAGE_MAP()

 private:
  char* m_name;
  std::string m_folder;
};
