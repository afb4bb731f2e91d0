// The root of the class framework: CObject and its run-time class record.
#pragma once

#include "platform/base/windef.h"

class CObject;
class CArchive;

// What a class says about itself: its name, size, creation function (for
// classes made by name) and base class.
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

#define KINRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, create)                             \
  const CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), schema, \
                                                       create, RUNTIME_CLASS(base_name)};            \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
  KINRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                  \
  CObject* class_name::CreateObject() { return new class_name; } \
  KINRA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, class_name::CreateObject)
