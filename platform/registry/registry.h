// The registry: a tree of keys holding named, typed values, kept in one text
// file ("registry.txt") in the configuration folder.
//
// The file is read on first use (and again whenever it was rewritten by
// another process) and written back after every change, through a temporary
// file in the same folder and an atomic rename, under a lock file that keeps
// the changes of several processes apart.  A change that cannot be written
// stays in memory and is answered ERROR_CANTWRITE.  Key names compare without regard to
// case and keep the case they were first written in; subkeys enumerate in
// name order, values in the order they were first set.  Volatile keys live
// only in memory.  Results are the platform's error numbers (ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA, ...), returned, not set as last error.
#pragma once

#include "platform/base/windef.h"

struct SECURITY_ATTRIBUTES;

typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)((LONG)0x80000005))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE 0x20019u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0x0u
#define REG_OPTION_VOLATILE 0x1u

#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif
#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161L
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013L
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018L
#endif
#ifndef ERROR_CHILD_MUST_BE_VOLATILE
#define ERROR_CHILD_MUST_BE_VOLATILE 1021L
#endif

// Opens a subkey (a path of names separated by '\'; null or "" gives a new
// handle to the key itself).  ERROR_FILE_NOT_FOUND when it does not exist.
// The access asked for is checked by the calls that use the handle.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// RegOpenKeyExA with all access.
LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Opens a subkey, making it and any missing keys on its path; *disposition
// tells REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.  Needs
// KEY_CREATE_SUB_KEY on the parent when something is made.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                        SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
// RegCreateKeyExA with all access.
LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Closes a handle; the predefined keys need no closing.
LSTATUS RegCloseKey(HKEY key);

// Reads a value (null or "" names the key's default value).  *type gets its
// type.  With a null data pointer *dataSize gets the size; with a buffer too
// small ERROR_MORE_DATA and the size; else the bytes and their count.  A
// string value stored without its zero gets one when the buffer has room.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
// The default value of a subkey as a string ("" when it has none); sizes as
// RegQueryValueExA, counted with the zero.  ERROR_FILE_NOT_FOUND when the
// subkey is missing.
LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG dataSize);
// Stores size bytes as the value (null or "" names the default value).
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Sets the default value of a subkey (made when missing) to a string; the type
// must be REG_SZ and the size is taken from the string.
LSTATUS RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED
// otherwise); "" deletes the key itself.  Handles to a deleted key give
// ERROR_KEY_DELETED.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);

// The name of the index-th subkey.  *nameSize holds the buffer's size in
// characters and receives the length without the zero; ERROR_MORE_DATA when
// it does not fit, ERROR_NO_MORE_ITEMS past the last.  Keys have no class: a
// class buffer gets "".
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                      LPDWORD classSize, FILETIME* lastWrite);
LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
// The index-th value: its name as RegEnumKeyExA, its type and data as
// RegQueryValueExA.
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize);
// Counts and longest lengths of a key's subkeys and values (names in
// characters without the zero, data in bytes); every output may be null.
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                         FILETIME* lastWrite);
// Changes are written when made; this only checks the handle.
LSTATUS RegFlushKey(HKEY key);

// Test hook: forgets the tree in memory so that the next call reads the file
// of the current configuration folder again.  The same happens by itself when
// the configuration folder changes or another process has rewritten the file.
// Handles still open then name the key of the same path in the tree read, or
// answer ERROR_KEY_DELETED when it has none.
void RegistryReloadForTests();
