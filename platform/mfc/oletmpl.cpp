#include "platform/mfc/oletmpl.h"

namespace {
LONG gOleInits = 0;
LONG gRegisterAlls = 0;
}  // namespace

BOOL AfxOleInit() {
  ++gOleInits;
  return TRUE;
}

LONG AfxOleInitCount() { return gOleInits; }

void COleTemplateServer::ConnectTemplate(const KinraClassId& clsid, CDocTemplate* pDocTemplate, BOOL bMultiInstance) {
  m_clsid = clsid.text;
  m_pDocTemplate = pDocTemplate;
  m_bMultiInstance = bMultiInstance ? TRUE : FALSE;
}

BOOL COleTemplateServer::UpdateRegistry() { return TRUE; }

BOOL COleTemplateServer::RegisterAll() {
  ++gRegisterAlls;
  return TRUE;
}

LONG COleTemplateServer::RegisterAllCount() { return gRegisterAlls; }
