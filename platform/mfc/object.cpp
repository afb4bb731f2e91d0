#include "platform/mfc/object.h"

#include <cstring>

#include "platform/mfc/archive.h"

const CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr};

namespace {

// The list of classes made by name, newest first.  A plain pointer that is
// zero before any constructor runs, so registrars in any file may add to it
// during static initialisation.
const CRuntimeClassRegistrar* gFirstClass = nullptr;

[[noreturn]] void ThrowArchive(CArchive& ar, int cause) {
  AfxThrowArchiveException(cause, ar.GetFile() ? (LPCSTR)ar.GetFile()->GetFilePath() : nullptr);
}

}  // namespace

CRuntimeClassRegistrar::CRuntimeClassRegistrar(const CRuntimeClass* pClass) : m_pClass(pClass), m_pNext(gFirstClass) {
  gFirstClass = this;
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == pBaseClass) return TRUE;
  return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
  if (lpszClassName == nullptr) return nullptr;
  // Two classes of one name are a fault of the program; the one listed
  // first (the first registered) answers, so that the choice is stable.
  const CRuntimeClass* found = nullptr;
  for (const CRuntimeClassRegistrar* r = gFirstClass; r != nullptr; r = r->m_pNext)
    if (strcmp(r->m_pClass->m_lpszClassName, lpszClassName) == 0) found = r->m_pClass;
  return found;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
  const CRuntimeClass* c = FromName(lpszClassName);
  return c ? c->CreateObject() : nullptr;
}

void CRuntimeClass::Store(CArchive& ar) const {
  size_t len = m_lpszClassName ? strlen(m_lpszClassName) : 0;
  if (len == 0 || len >= 0xFF) ThrowArchive(ar, CArchiveException::badClass);
  ar << (WORD)(m_wSchema & 0xFFFF) << (BYTE)len;
  ar.Write(m_lpszClassName, (UINT)len);
}

const CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
  WORD schema;
  BYTE len;
  ar >> schema >> len;
  if (len == 0 || len == 0xFF) ThrowArchive(ar, CArchiveException::badClass);
  char name[0x100];
  if (ar.Read(name, len) != len) ThrowArchive(ar, CArchiveException::endOfFile);
  name[len] = 0;
  if (pwSchemaNum) *pwSchemaNum = schema;
  // A name with a zero inside is no class's name.
  if (strlen(name) != len) return nullptr;
  return FromName(name);
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
