// Ini profile files: sections of "key=value" lines, looked up by section and
// key names that compare without regard to case.
//
// A file name without a folder is taken in the configuration folder (where
// the platform would take it in the Windows folder).  When the file named does
// not exist, a file of the same folder whose name differs only in case is used
// instead, so "Debug.Ini" and "DEBUG.INI" name the same file as they would on
// the platform.  Every write reads the file, changes it and puts it back with
// a temporary file in the same folder and an atomic rename, keeping all other
// lines, comments and line ends as they were.
#pragma once

#include "platform/base/windef.h"

// The string of a key: surrounding blanks trimmed and one pair of matching
// surrounding quotes (' or ") removed.  A missing key gives the default with
// its trailing blanks removed (null counts as "").  With a null section the
// buffer receives every section name, with a null key every key name of the
// section, each ending in a zero and the list in a second zero.  Returns the
// characters copied without the final zero; when the buffer is too small the
// text is cut and the result is size - 1 (one string) or size - 2 (a list).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);

// The number at the start of a key's value: blanks, an optional sign, then
// decimal digits or "0x" and hexadecimal digits; a value that starts with
// neither gives 0.  A missing key or an empty value gives the default.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Sets a key, creating the file, the section and the key as needed.  A null
// value deletes the key, a null key deletes the whole section.  With all three
// arguments null it only flushes (there is no cache) and succeeds.  Values
// that hold a line break, keys that hold '=' and sections that hold ']' are
// refused with ERROR_INVALID_PARAMETER, as they could not be read back.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Every "key=value" line of a section (comments left out), each ending in a
// zero, the list in a second zero; the result as for a list above.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);

// Replaces the lines of a section with the zero-separated "key=value" strings
// of a list that ends in a second zero, creating the section when missing.  A
// null list deletes the section.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR list, LPCSTR fileName);

// Every section name, as GetPrivateProfileStringA with a null section.
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

// A record kept as upper-case hexadecimal digits followed by a checksum byte
// (the sum of the record's bytes modulo 256).  Reading succeeds only when the
// stored value holds exactly size bytes and its checksum agrees.
BOOL GetPrivateProfileStructA(LPCSTR section, LPCSTR key, LPVOID record, UINT size, LPCSTR fileName);
// Writes a record in the form above; a null record deletes the key.
BOOL WritePrivateProfileStructA(LPCSTR section, LPCSTR key, LPCVOID record, UINT size, LPCSTR fileName);

// The system profile: the same calls on "win.ini" of the configuration folder.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
