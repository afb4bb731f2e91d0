// Objects of the presentation exchange made from data objects, files and
// classes (stand-in objects of platform/ole).  Each takes the requested
// interface, a render option, an optional FORMATETC, the client site, the
// storage and the object out, and answers an HRESULT.
#pragma once

#include "platform/ole/ole2.h"

// For a data object: OLERENDER_FORMAT with the first interchange format it
// delivers, else OLERENDER_DRAW.  For a class (data null):
// OLERENDER_FORMAT with the format its registration lists, OLERENDER_NONE
// for the own class, else OLERENDER_DRAW.
HRESULT OleChooseRenderFormat(IDataObject* data, const char* classString, DWORD* render, FORMATETC* format);
// Static: interchange data (either form, or the format of text 26131) and a
// METAFILEPICT (converted first) make an own object whose native stream
// holds the data; a DIB makes a picture object (ProgID of text 26222, the
// DIB in the stream of text 26223).  E_OUTOFMEMORY when the data cannot be
// read, E_FAIL for other formats and whenever no object is made.  Not
// static: the creation from another program's data, refused here.
HRESULT OleCreateFromDataObject(IDataObject* data, BOOL isStatic, REFIID riid, DWORD render, const FORMATETC* format,
                                IOleClientSite* site, IStorage* storage, void** object);
// ".BMX" in any case, from the last dot.
BOOL OleIsBmxFile(const char* fileName);
// The file's bytes into a new native stream, 256 bytes at a time.
HRESULT OleCopyFileToNativeStream(const char* fileName, IStorage* storage);
// A ".BMX" file becomes an own object holding its bytes; other files need
// their server (link or embedding): refused.
HRESULT OleCreateFromFileName(const char* fileName, BOOL link, REFIID riid, DWORD render, const FORMATETC* format,
                              IOleClientSite* site, IStorage* storage, void** object);
HRESULT OleCreateFromClass(REFCLSID clsid, REFIID riid, DWORD render, const FORMATETC* format, IOleClientSite* site,
                           IStorage* storage, void** object);
