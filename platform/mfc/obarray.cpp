/*
 * Keeps object pointers in one vector and sends each increase in size through Grow, which applies
 * the size limit, the spare room in m_nGrowBy and the null filling. Add goes by way of SetAtGrow,
 * while the array form of InsertAt opens its gap with the element form. Loading from an archive
 * rebuilds the contents through Add, so it obeys the same limit.
 */
#include "platform/mfc/obarray.h"

#include <algorithm>
#include <new>

#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CObArray, CObject, 0)

namespace {

// Any count beyond this is a fault of the caller, not a size to try.
constexpr INT_PTR kMaxElements = (INT_PTR)1 << 28;

}  // namespace

void CObArray::Grow(size_t n) {
  if (n > (size_t)kMaxElements) AfxThrowMemoryException();
  try {
    // With 10 elements in a full vector and m_nGrowBy 16, adding one reserves 27 places, so the
    // next 16 additions need no reallocation. A step of zero or less leaves growth to the vector.
    if (n > m_data.capacity() && m_nGrowBy > 0) m_data.reserve(std::min(n + (size_t)m_nGrowBy, (size_t)kMaxElements));
    m_data.resize(n, nullptr);
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

void CObArray::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy) {
  if (nGrowBy != -1) m_nGrowBy = nGrowBy;
  // Emptying this way keeps the vector's capacity for reuse; RemoveAll gives it up.
  if (nNewSize <= 0) {
    m_data.clear();
    return;
  }
  Grow((size_t)nNewSize);
}

void CObArray::FreeExtra() { m_data.shrink_to_fit(); }

void CObArray::RemoveAll() { std::vector<CObject*>().swap(m_data); }

CObject* CObArray::GetAt(INT_PTR nIndex) const {
  return nIndex >= 0 && nIndex < GetSize() ? m_data[(size_t)nIndex] : nullptr;
}

void CObArray::SetAt(INT_PTR nIndex, CObject* newElement) {
  if (nIndex >= 0 && nIndex < GetSize()) m_data[(size_t)nIndex] = newElement;
}

// The non-const operator[] comes here, so even a read out of range throws on a non-const array.
// The reference dies when the vector reallocates.
CObject*& CObArray::ElementAt(INT_PTR nIndex) {
  if (nIndex < 0 || nIndex >= GetSize()) AfxThrowNotSupportedException();
  return m_data[(size_t)nIndex];
}

void CObArray::SetAtGrow(INT_PTR nIndex, CObject* newElement) {
  if (nIndex < 0) return;
  if (nIndex >= GetSize()) Grow((size_t)nIndex + 1);
  m_data[(size_t)nIndex] = newElement;
}

INT_PTR CObArray::Add(CObject* newElement) {
  INT_PTR index = GetSize();
  SetAtGrow(index, newElement);
  return index;
}

INT_PTR CObArray::Append(const CObArray& src) {
  INT_PTR first = GetSize();
  if (&src == this) {
    // Grow lengthens m_data and may move it, so the old elements are copied out first.
    std::vector<CObject*> copy(m_data);
    Grow(m_data.size() + copy.size());
    std::copy(copy.begin(), copy.end(), m_data.begin() + first);
  } else {
    Grow(m_data.size() + src.m_data.size());
    std::copy(src.m_data.begin(), src.m_data.end(), m_data.begin() + first);
  }
  return first;
}

void CObArray::InsertAt(INT_PTR nIndex, CObject* newElement, INT_PTR nCount) {
  if (nIndex < 0 || nCount <= 0) return;
  // Bounding both values first keeps the sums below from overflowing; Grow then checks the sum
  // itself.
  if (nCount > kMaxElements || nIndex > kMaxElements) AfxThrowMemoryException();
  size_t old = m_data.size();
  size_t at = (size_t)nIndex;
  if (at > old) {
    // Past the end: the elements go after nulls up to the index.
    Grow(at + (size_t)nCount);
    for (size_t i = at; i < at + (size_t)nCount; ++i) m_data[i] = newElement;
    return;
  }
  Grow(old + (size_t)nCount);
  // The ranges may overlap, so the tail moves last element first: inserting 2 at index 2 of 5
  // takes elements 2 to 4 to places 4 to 6.
  std::move_backward(m_data.begin() + (ptrdiff_t)at, m_data.begin() + (ptrdiff_t)old, m_data.end());
  for (size_t i = at; i < at + (size_t)nCount; ++i) m_data[i] = newElement;
}

void CObArray::InsertAt(INT_PTR nStartIndex, const CObArray* pNewArray) {
  if (pNewArray == nullptr || nStartIndex < 0 || pNewArray->IsEmpty()) return;
  std::vector<CObject*> copy(pNewArray->m_data);  // the array may be this one
  InsertAt(nStartIndex, nullptr, (INT_PTR)copy.size());
  std::copy(copy.begin(), copy.end(), m_data.begin() + nStartIndex);
}

void CObArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
  if (nIndex < 0 || nIndex >= GetSize() || nCount <= 0) return;
  // Comparing with what remains avoids overflow in nIndex + nCount: of 5 elements, removing 10
  // from index 3 ends at 5.
  INT_PTR end = nCount > GetSize() - nIndex ? GetSize() : nIndex + nCount;
  m_data.erase(m_data.begin() + nIndex, m_data.begin() + end);
}

void CObArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount((DWORD_PTR)m_data.size());
    for (CObject* p : m_data) ar << p;
    return;
  }
  RemoveAll();
  DWORD_PTR n = ar.ReadCount();
  for (DWORD_PTR i = 0; i < n; ++i) {
    CObject* p = ar.ReadObject(nullptr);
    Add(p);
  }
}
