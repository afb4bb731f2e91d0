#include "app/shell/keptwork.h"

#include <sys/stat.h>

#include "app/shell/sceneframe.h"
#include "app/shell/scenedoc.h"
#include "app/shell/vexaapp.h"
#include "platform/kernel/config.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/app.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/endsession.h"
#include "platform/mfc/file.h"
#include "platform/registry/regdamage.h"
#include "platform/user/winuser.h"
#include "scene/document.h"

namespace {

constexpr UINT kTxtUntitled = 290;
constexpr UINT kMsgKeptScene = 61720;
constexpr UINT kMsgRegistryDamaged = 61721;
constexpr UINT kTxtKeptSceneCaption = 61722;

CString Text(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The name the kept scene had, beside it.
std::string NameFile() { return AppRecoveryFile() + ".name"; }
// Where the kept scene goes once it was offered, so it is offered once.
std::string OfferedFile() { return AppRecoveryFile() + ".offered"; }

bool WriteScene(CSceneDoc* doc, const std::string& path) {
  const std::string temp = path + ".part~";
  if (!BeginReplaceA(path.c_str(), temp.c_str())) return false;
  try {
    CFile file;
    if (!file.Open(temp.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
      AbandonReplaceA(temp.c_str());
      return false;
    }
    CArchive ar(&file, CArchive::store);
    ar.m_pDocument = doc;
    doc->Serialize(ar);
    ar.Close();
    file.Close();
  } catch (CException* e) {
    e->Delete();
    AbandonReplaceA(temp.c_str());
    return false;
  }
  if (!FinishReplaceA(temp.c_str(), path.c_str())) return false;
  // The user's work, in the configuration folder: theirs alone.
  ::chmod(kernel::HostPath(path.c_str()).c_str(), 0600);
  return true;
}

void KeepForTheSessionsEnd() { AppKeepUnsavedScene(); }

void ReportDamagedRegistry(HWND owner) {
  const std::string copy = RegTakeDamagedCopy();
  if (copy.empty()) return;
  CString text = Text(kMsgRegistryDamaged);
  text += copy.c_str();
  text += ".";
  ::MessageBoxA(owner, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void OfferKeptScene(CWinApp* app, HWND owner) {
  const std::string kept = AppRecoveryFile(), offered = OfferedFile();
  if (GetFileAttributesA(kept.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  std::string name;
  kernel::ReadWholeFile(kernel::HostPath(NameFile().c_str()), 4096, &name);
  DeleteFileA(NameFile().c_str());
  // Set aside before the question: whatever happens next, it is offered
  // once, and it is still there to be found.
  DeleteFileA(offered.c_str());
  if (!MoveFileA(kept.c_str(), offered.c_str())) return;
  // The question names the scene when it had a name.
  CString question = Text(kMsgKeptScene);
  if (!name.empty()) {
    question += "\n\n";
    question += name.c_str();
  }
  if (::MessageBoxA(owner, question, Text(kTxtKeptSceneCaption), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  CDocument* doc = app->OpenDocumentFile(offered.c_str());
  if (!doc) return;
  // The scene stands under its own name again (or none), with its changes
  // still to be saved.
  if (!name.empty()) {
    doc->SetPathName(name.c_str(), FALSE);
  } else {
    doc->SetPathName("", FALSE);
    doc->SetTitle(Text(kTxtUntitled));
  }
  doc->SetModifiedFlag(TRUE);
}

}  // namespace

std::string AppRecoveryFile() { return KernelConfigFolder() + "/recovery.k3d"; }

bool AppKeepUnsavedScene() {
  CSceneDoc* doc = AppMainFrame ? AppMainFrame->SceneDocument() : nullptr;
  if (!doc || !doc->IsModified() || KernelConfigFolder().empty()) return false;
  const CString name = doc->GetPathName();
  if (!WriteScene(doc, AppRecoveryFile())) return false;
  const std::string own = (LPCSTR)name;
  if (own.empty()) DeleteFileA(NameFile().c_str());
  else kernel::SaveWholeFile(kernel::HostPath(NameFile().c_str()), own);
  doc->SetModifiedFlag(FALSE);
  return true;
}

void AppConnectEndSession() {
  gEndSessionHooks.keepUnsavedWork = KeepForTheSessionsEnd;
  AfxWatchEndSession();
}

void AppAfterStart(CWinApp* app) {
  if (!app) return;
  const HWND owner = app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
  ReportDamagedRegistry(owner);
  for (int i = 0; i < app->GetRecentFileCount(); ++i) SceneRemoveStaleSaveTemps(app->GetRecentFile(i));
  OfferKeptScene(app, owner);
}
