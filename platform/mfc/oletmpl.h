// The OLE start and the template server, as far as an in-process program
// without containers needs them.  There is no OLE here: the start always
// succeeds, and a template server only keeps what it was connected with,
// so a program can run the usual start-up steps and ask what they did.
#pragma once

#include "platform/base/windef.h"

class CDocTemplate;

// Starts OLE for the process: TRUE (nothing to start).  Counted, so tests
// can tell whether start-up asked.
BOOL AfxOleInit();
LONG AfxOleInitCount();

// A class identifier, kept as its text form.
struct KinraClassId {
  const char* text;
};

// The class factory of one document template.
class COleTemplateServer {
 public:
  COleTemplateServer() = default;
  // Connects the template to the class; bMultiInstance: every start of a
  // document by OLE gets a program of its own.
  void ConnectTemplate(const KinraClassId& clsid, CDocTemplate* pDocTemplate, BOOL bMultiInstance);
  // Registers the server's class in the registry (nothing to register
  // with: no container can ask).  TRUE.
  BOOL UpdateRegistry();

  CDocTemplate* GetTemplate() const { return m_pDocTemplate; }
  const char* GetClassId() const { return m_clsid; }
  BOOL IsMultiInstance() const { return m_bMultiInstance; }

  // Registers every connected class factory with OLE: there is no OLE, so
  // it only counts the call.  TRUE.
  static BOOL RegisterAll();
  static LONG RegisterAllCount();

 private:
  CDocTemplate* m_pDocTemplate = nullptr;
  const char* m_clsid = nullptr;
  BOOL m_bMultiInstance = FALSE;
};
