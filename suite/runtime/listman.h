// Lists kept whole in one handle block, so that a list is one HmHandle that
// is passed around, copied and freed as a unit.
//
// LmList: ordered variable-length elements addressed by index.  Block layout
// (32-bit little-endian words, offsets in bytes from the start of the block):
//   0 used size, 4 element count, 8 offset T of the offset table (12 for a
//   plain list; bytes 12 to T - 1 belong to the caller of
//   LmCreateListWithHeader), T the offset table of count + 1 entries (entry i
//   is where element i begins, entry count where the data end), at most one
//   spare word, then the elements' data, contiguous and in index order.
//
// LmPropList: variable-length properties kept in descending order of their
// 32-bit ids.  0 used size, 4 count, 8 offset of the offset table (16 + N),
// 12 offset of the id table, 16 N bytes of caller header, then the offset
// table (count + 1 entries), the id table (count words, property i's id at
// position count - 1 - i, so ascending in memory), then the data.
//
// Every change resizes the block to exactly its used size.  Failures are
// reported through the error box with module "listman.cpp" and the flag clear.
#pragma once

#include "suite/runtime/hmem.h"

typedef HmHandle LmList;
typedef HmHandle LmPropList;

// Called for each non-empty element with its address inside the locked
// block; a 0 result stops the walk.  The callback must not change the list.
typedef BOOL (*LmEnumProc)(void* data, LONG length, LONG index, LPARAM user);
// Called for each property in descending id order; 0 stops the walk.
typedef BOOL (*LmPropEnumProc)(void* data, DWORD id, LONG size, LPARAM user);

// Lists.
LmList LmCreateList();
// A list whose offset table starts at tableOffset (at least 12); bytes 12 to
// tableOffset - 1 are the caller's.
LmList LmCreateListWithHeader(LONG tableOffset);
void LmDestroyList(LmList list);
// A copy of the whole block of a list or property list, or 0.
HmHandle LmDuplicate(HmHandle list);
LONG LmGetCount(LmList list);
// The new count, or -1.  Length 0 gives -1 without a report.
LONG LmAppend(LmList list, const void* data, LONG length);
// Appends count elements of size bytes each, laid end to end in data, with
// one resize: the new count, or -1.  Count 0 changes nothing.
LONG LmAppendMany(LmList list, const void* data, LONG size, LONG count);
LONG LmInsertFirst(LmList list, const void* data, LONG length);
// Inserts before element index; an index at or past the end appends.
LONG LmInsertAt(LmList list, LONG index, const void* data, LONG length);
// An index above the count is taken as the count; length 0 inserts an empty
// element.  0, or -1.
LONG LmInsertAtOrEmpty(LmList list, LONG index, const void* data, LONG length);
// Replaces element index, or adds empty elements up to it and then the new
// one.  0, or -1 (also for length 0).
LONG LmSetItem(LmList list, LONG index, const void* data, LONG length);
// Copies in place when the length is the same, else removes and inserts at
// the same index.  The count, or -1.
LONG LmReplaceAt(LmList list, LONG index, const void* data, LONG length);
// Stores the data in the first empty element, or appends; that index, or -1.
LONG LmAddToFirstEmpty(LmList list, const void* data, LONG length);
// Copies the smaller of size and the element's length; that number, 0 for a
// size of 0, -1 for an index out of range or an empty element.
LONG LmGetItem(LmList list, LONG index, void* buffer, LONG size);
LONG LmGetLast(LmList list, void* buffer, LONG size);
LONG LmGetItemSize(LmList list, LONG index);
BOOL LmItemHasData(LmList list, LONG index);
// Remove an element, copying up to size bytes of it out first; the new count,
// or -1 (an empty list gives -1 without a report).
LONG LmRemoveFirst(LmList list, void* buffer, LONG size);
LONG LmRemoveLast(LmList list, void* buffer, LONG size);
LONG LmRemoveAt(LmList list, LONG index, void* buffer, LONG size);
LONG LmDeleteAt(LmList list, LONG index);
// Empties the element (copying its bytes out first) and keeps its index.
LONG LmClearItem(LmList list, LONG index, void* buffer, LONG size);
// The first index from first on of an element at least offset + length long
// whose bytes offset to offset + length equal the record's; -1 when none.
LONG LmFindBytes(LmList list, LONG first, const void* record, LONG recordSize, LONG offset, LONG length);
// The first index from first on of an element of exactly size bytes equal to
// the data; -1 when none.
LONG LmFindExact(LmList list, LONG first, const void* data, LONG size);
// Empties every element whose index is not the first 32-bit value of some
// element of indexList.  The count, or -1.
LONG LmClearUnlisted(LmList list, LmList indexList);
// Calls back for every non-empty element; the index where it stopped, or the
// count.
LONG LmEnumerate(LmList list, LmEnumProc callback, LPARAM user);
// The element's address inside a locked block and its length; null and 0 for
// an index out of range.
void* LmItemAddress(void* lockedList, LONG index, LONG* length);
LONG LmLockedCount(const void* lockedList);
LONG LmLockedUsed(const void* lockedList);

// Arrays of recordSize-byte records after a headerSize-byte header inside
// one element.
LONG LmSubCount(LmList list, LONG index, LONG headerSize, LONG recordSize);
// Inserts a copy of the record at position (-1 appends); a position beyond
// the count leaves zero-filled records in between.  0, or -1.
LONG LmSubInsert(LmList list, LONG index, LONG position, const void* record, LONG recordSize, LONG headerSize);
// Removes the record at position (-1: the last).  0, or -1.
LONG LmSubRemove(LmList list, LONG index, LONG position, LONG recordSize, LONG headerSize);
// The address of a copy of the element's records and their count; valid
// until the next call.  Null when there is no record (count -1 for a bad
// index).
void* LmSubGetCopy(LmList list, LONG index, LONG* count, LONG recordSize, LONG headerSize);

// Property lists.
LmPropList LmCreatePropList(LONG headerSize);
void LmDestroyPropList(LmPropList list);
// Size 0 deletes the property; an existing id gets the new data; a new id is
// inserted at its place.  Null data leave the bytes as they are (zero for a
// new property).  0, or -1.
LONG LmSetProp(LmPropList list, DWORD id, const void* data, LONG size);
// Copies the smaller of size and the property's size (when a buffer is given)
// and returns that number; 0 when absent, -1 when the list cannot be locked.
LONG LmGetProp(LmPropList list, DWORD id, void* buffer, LONG size);
LONG LmGetPropSize(LmPropList list, DWORD id);
BOOL LmHasProp(LmPropList list, DWORD id);
// The value of a 4-byte property; 0 when absent or of another size.
DWORD LmGetPropDword(LmPropList list, DWORD id);
// Calls back for every property; returns the count (-1 when the list cannot
// be locked).
LONG LmEnumProps(LmPropList list, LmPropEnumProc callback, LPARAM user);
void* LmFindProp(void* lockedList, DWORD id, LONG* size);
void* LmPropAt(void* lockedList, LONG index, DWORD* id, LONG* size);
LONG LmLockedPropCount(const void* lockedList);
LONG LmLockedPropUsed(const void* lockedList);
