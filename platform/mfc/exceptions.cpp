/*
 * Turns system error numbers into the framework's causes and throws its exceptions as pointers.
 * File and archive exceptions are made anew for each throw because they carry a cause and a name;
 * the other three throw helpers reuse one static object each, built with FALSE so that Delete()
 * spares it.
 */
#include "platform/mfc/exceptions.h"

#include <cerrno>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

void CException::Delete() {
  // The object is gone after this, so a catcher reads the cause and name before calling Delete().
  if (m_bAutoDelete) delete this;
}

int CFileException::OsErrorToException(LONG lOsError) {
  // Several codes share one cause, so ThrowOsError also passes the code itself on, which keeps
  // them distinguishable.
  switch (lOsError) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return accessDenied;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    default: return genericException;
  }
}

// Needs its own table because the numbers overlap: 5 is EIO here and gives hardIO, but as a
// last-error word it is ERROR_ACCESS_DENIED and gives accessDenied.
int CFileException::ErrnoToException(int nErrno) {
  switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    case ENOSPC: return diskFull;
    case ENOTEMPTY: return removeCurrentDir;
    default: return genericException;
  }
}

void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName) {
  if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void CFileException::ThrowErrno(int nErrno, LPCSTR lpszFileName) {
  // m_lOsError then holds an errno value, not a last-error word.
  if (nErrno != 0) AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

void AfxThrowMemoryException() {
  // One object for the process, so that running out of memory never needs
  // memory to report it.
  static CMemoryException s_memoryException(FALSE);
  throw static_cast<CMemoryException*>(&s_memoryException);
}

void AfxThrowResourceException() {
  // Every throw shares this object, so a change made by one catcher would show in the next.
  static CResourceException s_resourceException(FALSE);
  throw static_cast<CResourceException*>(&s_resourceException);
}

void AfxThrowNotSupportedException() {
  static CNotSupportedException s_notSupported(FALSE);
  throw static_cast<CNotSupportedException*>(&s_notSupported);
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName) {
  // The cause must come from CArchiveException's own enum: 3 is endOfFile there but badPath in
  // CFileException.
  throw new CArchiveException(cause, lpszArchiveName);
}
