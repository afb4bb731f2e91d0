// The root of the class framework: CObject and its run-time class record.
//
// Classes made with IMPLEMENT_DYNCREATE or IMPLEMENT_SERIAL are entered in
// one process-wide list at static initialisation, so that they can be made
// by name (CRuntimeClass::FromName / CreateObject(name)) and read back from
// an archive.  A class whose object file the linker leaves out of the
// program (nothing else in it is used) is not in the list.
#pragma once

#include "platform/base/windef.h"

class CObject;
class CArchive;

// A place in one of the framework's lists (templates, documents, views):
// opaque to callers, null past the end.  GetFirst...Position answers the
// first place, GetNext...(pos) the element there and moves pos on.
using POSITION = struct __POSITION*;

// Set in a class's schema (IMPLEMENT_SERIAL) when its Serialize reads every
// stored schema itself (through CArchive::GetObjectSchema); without it a
// stored schema other than the class's own is refused.
#define VERSIONABLE_SCHEMA 0x80000000u

// What a class says about itself: its name, size, creation function (for
// classes made by name) and base class.  m_wSchema is 0xFFFF for classes
// that cannot be stored in an archive.
struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;

  // A new object of the class, or null when it cannot be made by name.
  CObject* CreateObject() const;
  // True when this class is the given one or derives from it.
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

  // The listed class of that exact (case-sensitive) name, or null.
  static const CRuntimeClass* FromName(LPCSTR lpszClassName);
  // A new object of the listed class of that name, or null.
  static CObject* CreateObject(LPCSTR lpszClassName);

  // Writes the class record of the archive's object form: the schema as a
  // WORD (without the VERSIONABLE_SCHEMA flag), then the name (a length
  // byte of 1 to 254 and the characters).  A name outside those lengths
  // throws CArchiveException::badClass.
  void Store(CArchive& ar) const;
  // Reads a class record: the listed class of the stored name, or null when
  // none has that name; the stored schema goes to *pwSchemaNum when given.
  // A length byte of 0 or 255 throws badClass, a record cut short endOfFile.
  static const CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);
};

// Enters a class in the list of classes made by name; the IMPLEMENT_
// macros make one static registrar per class.  The class record must live
// as long as the process.
class CRuntimeClassRegistrar {
 public:
  explicit CRuntimeClassRegistrar(const CRuntimeClass* pClass);
  CRuntimeClassRegistrar(const CRuntimeClassRegistrar&) = delete;
  CRuntimeClassRegistrar& operator=(const CRuntimeClassRegistrar&) = delete;

 private:
  friend struct CRuntimeClass;
  const CRuntimeClass* m_pClass;
  const CRuntimeClassRegistrar* m_pNext;
};

class CObject {
 public:
  static const CRuntimeClass classCObject;

  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  // Stores or loads the object; the root does nothing.
  virtual void Serialize(CArchive& ar);
  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  BOOL IsSerializable() const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                  \
 public:                                             \
  static const CRuntimeClass class##class_name;      \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

// A class stored in archives: also `ar >> pObject` for a pointer of the
// class's own type, which refuses objects of other classes.
#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define KINRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create)                             \
  const CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), schema, \
                                                       create, RUNTIME_CLASS(base_name)};            \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
  KINRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                                       \
  CObject* class_name::CreateObject() { return new class_name; }                      \
  KINRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, class_name::CreateObject) \
  static const CRuntimeClassRegistrar kinraRegister##class_name(RUNTIME_CLASS(class_name));

// The file using it includes platform/mfc/archive.h.
#define IMPLEMENT_SERIAL(class_name, base_name, schema)                                  \
  CObject* class_name::CreateObject() { return new class_name; }                      \
  KINRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, class_name::CreateObject) \
  static const CRuntimeClassRegistrar kinraRegister##class_name(RUNTIME_CLASS(class_name)); \
  CArchive& operator>>(CArchive& ar, class_name*& pOb) {                                \
    pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));          \
    return ar;                                                                          \
  }
