// CObArray: a growable array of CObject pointers.  The array never owns
// the objects: removing an element or destroying the array deletes none.
// Indices outside the array are refused quietly where a value can say so
// (GetAt answers null, SetAt and RemoveAt do nothing) and with
// CNotSupportedException* where a reference must be returned.
#pragma once

#include <vector>

#include "platform/mfc/object.h"

class CObArray : public CObject {
  DECLARE_SERIAL(CObArray)
 public:
  CObArray() = default;
  ~CObArray() override = default;
  CObArray(const CObArray&) = delete;
  CObArray& operator=(const CObArray&) = delete;

  INT_PTR GetSize() const { return (INT_PTR)m_data.size(); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // Grows with null elements or cuts; a negative size empties the array.
  // nGrowBy, when not -1, is the number of free places kept ready when the
  // array grows.  Throws CMemoryException* when the size cannot be held.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
  void FreeExtra();
  void RemoveAll();

  CObject* GetAt(INT_PTR nIndex) const;
  void SetAt(INT_PTR nIndex, CObject* newElement);
  CObject*& ElementAt(INT_PTR nIndex);
  CObject* operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  CObject*& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
  CObject** GetData() { return m_data.data(); }
  const CObject** GetData() const { return const_cast<const CObject**>(m_data.data()); }

  // Sets the element, growing the array first when the index is past its
  // end; a negative index does nothing.
  void SetAtGrow(INT_PTR nIndex, CObject* newElement);
  // Appends; answers the new element's index.
  INT_PTR Add(CObject* newElement);
  // Appends the other array's elements; answers the index of the first.
  INT_PTR Append(const CObArray& src);
  // Inserts nCount copies of the element before nIndex; an index past the
  // end grows the array with nulls up to it first.
  void InsertAt(INT_PTR nIndex, CObject* newElement, INT_PTR nCount = 1);
  // Inserts the other array's elements before nStartIndex.
  void InsertAt(INT_PTR nStartIndex, const CObArray* pNewArray);
  // Removes nCount elements from nIndex on (fewer at the end of the array).
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);

  // Stores the count, then each element in the archive's object form.
  // Loading first empties the array, then adds each element as it is read,
  // so that when the data fails the array holds the elements read so far
  // (and the exception goes on to the caller).
  void Serialize(CArchive& ar) override;

 private:
  void Grow(size_t n);

  std::vector<CObject*> m_data;
  INT_PTR m_nGrowBy = -1;
};
