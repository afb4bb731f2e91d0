// Toolbox services that have no counterpart on this platform: classic menus,
// window and dialog management, resource files, finder information, publish
// and subscribe, and the output kinds of the old movie exporter.  Each call
// takes its usual arguments, touches nothing and returns at once with the
// fixed answer its callers are written for.  Out parameters are not written
// unless a call says so; callers treat them as unset.
//
// Window, dialog, port and record arguments are passed as untyped addresses:
// none of these calls looks at them.
#pragma once

#include "mac/mactypes.h"

// --- Menus -----------------------------------------------------------------
void DisposeMenu(Handle menu);
void DeleteMenuItem(Handle menu, int16_t item);
void AppendMenu(Handle menu, ConstStr255Param data);
void SetItemMark(Handle menu, int16_t item, int16_t mark);
void TbAppendMenuString(Handle menu, ConstStr255Param text);
void DeleteMenu(int16_t menuId);
void HiliteMenu(int16_t menuId);
void DrawMenuBar();
void TbSetMenuItemFlag(Handle menu, int16_t item, int16_t flag);
void TbSetEditMenuItemFlag(int16_t item, int16_t flag);
void TbSetMenuItemRange(Handle menu, int16_t first, int16_t last, int16_t flag);
void SetItemCmd(Handle menu, int16_t item, int16_t command);
// With an answer of 0, a loop over items 1 to the count never enters its body, so per-item work
// placed in such a loop does not happen on this platform.
int16_t CountMItems(Handle menu);                             // 0
// Menu items are numbered from 1, so 0 cannot be mistaken for a real item; callers must test for
// it before using the answer as an item number.
int16_t TbFindMenuItem(Handle menu, ConstStr255Param text);   // 0
int32_t TbPopUpSelect(Handle menu, int16_t top, int16_t left, int16_t item);  // 0
// The null may be handed back to the menu calls here, since they touch nothing. Code that
// dereferences the handle itself has to test it first.
Handle NewMenu(int16_t menuId, ConstStr255Param title);       // null
// The one menu answer that is neither 0 nor null, so a comparison with a menu id can succeed here
// although NewMenu creates no menu.
int16_t TbObjectMenuId();                                     // 10, the standard view menu

// --- Windows ---------------------------------------------------------------
void SelectWindow(void* window);
void MoveWindow(void* window, int16_t h, int16_t v, Boolean front);
void SizeWindow(void* window, int16_t width, int16_t height, Boolean update);
void ShowHide(void* window, Boolean show);
void SetWTitle(void* window, ConstStr255Param title);
void TbSelectFloatingWindow(void* window);
void TbHiliteFloater(void* window, Boolean on);
void TbInvalFloaterItem(void* window, int16_t item);
void TbSetVisibleRgn(void* window, Handle region);
void TbPlaceWindowDefault(void* window);
void TbSetWindowTitleFlag(Handle menu, ConstStr255Param title, int16_t flag);
void TbSetWindowKindFlag(void* window, int16_t flag, Boolean on);
void TbViewDrawHook(void* view);
void TbFrameFocus(void* window);
void InvertRoundRect(const void* rect, int16_t ovalWidth, int16_t ovalHeight);
// The send-behind request of window activation.
void SendBehind(void* window, void* behind);
// Nothing tells the caller that the point was left alone: there is no result to test. A caller
// needs a usable position in it before the call.
void TbGetScreenCentre(MacPoint* out);
void TbCenterOnFrontWindow(void* window);
// 0: callers fall back to the screen bounds or the default colours.
int32_t TbRegionTestStub(Handle region);
int32_t TbRectTestStub(const void* rect);
// The 0 also means that outRect holds nothing from this call; test the result before reading the
// rectangle.
int32_t TbGetScreenRectStub(void* outRect);
int32_t TbGetWindowTint(void* window);
int32_t TbGetWindowTintFore(void* window, void* outColor);
int32_t TbGetWindowTintBack(void* window, void* outColor);
// null: there is never a front window to deactivate.
void* FrontWindow();

// --- Dialogs and controls --------------------------------------------------
void ModalDialog(void* filter, int16_t* itemHit);
void SelIText(void* dialog, int16_t item, int16_t start, int16_t end);
// A Pascal string keeps its length in the first byte. As the text is not written, a caller that
// wants it to read as empty must set that byte to 0 beforehand.
void GetIText(Handle item, StringPtr text);
void SetIText(Handle item, ConstStr255Param text);
void HideDialogItem(void* dialog, int16_t item);
// Kind, handle and rectangle all keep the caller's values. Start the handle at null, so that a
// later test of it does not read an uninitialized pointer.
void GetDItem(void* dialog, int16_t item, int16_t* kind, Handle* itemHandle, void* outRect);
void SetDialogDefaultItem(void* dialog, int16_t item);
void DisposeDialog(void* dialog);
void TbDialogShowDone(void* dialog);
void TbSetUserItemProc(void* dialog, int16_t item, void* proc);
void TbDialogShowItems(void* dialog);
void TbSetDialogItemHilite(void* dialog, int16_t item, int16_t hilite);
void TbSetDialogItemMax(void* dialog, int16_t item, int16_t value);
void TbSetDialogItemMin(void* dialog, int16_t item, int16_t value);
void TbSetDialogItemValue(void* dialog, int16_t item, int16_t value);
void TbControlRectStub(void* dialog, int16_t item, void* outRect);
void TbControlValueStub(void* dialog, int16_t item, int16_t value);
void TbTextEditScroll(void* edit, int16_t dh, int16_t dv);
void TbDialogRefresh(void* dialog);
void DialogCopy(void* dialog);
void DialogCut(void* dialog);
void DialogPaste(void* dialog);
void ParamText(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3);
void TbNoteError(int32_t number);
// No time passes in this call, so it cannot pace an animation or a flash. The finalTicks value is
// left unset and must not be used to work out elapsed time.
void Delay(int32_t ticks, int32_t* finalTicks);
void TbIdleStub();
void TbDialogIdleStub(void* dialog);
// Classic check boxes and radio buttons use 1 for on, so a caller testing for that reads each such
// control as off, whatever was set before.
int16_t GetCtlValue(Handle control);                             // 0
int32_t TbKeyTranslate(int16_t key, int32_t modifiers);          // 0
// Items in a classic alert are numbered from 1, so 0 matches no button; code that compares the
// answer with button numbers falls through to its default path.
int16_t TbAlert(int16_t number, int32_t value1, int32_t value2);  // 0
int16_t TbAlertStub2(int16_t number);                            // 0
int16_t TbConfirmSaveStub(ConstStr255Param name);                // 0
// Unlike the save prompt above, this one answers nonzero. A caller that acts on a nonzero result
// therefore goes ahead each time without a question being shown, whichever number it passes.
int16_t TbConfirmStub(int16_t number);                           // 1
// There is no text behind the null, so callers must test the handle before they take its size or
// dereference it.
Handle TbTextEditText(void* edit);                               // null
// The locate-file prompt of the picture opener: 0, nothing chosen.
int16_t TbLocateFilePrompt(ConstStr255Param name, FileSpec* out);

// --- Resources -------------------------------------------------------------
void UseResFile(int16_t refNum);
// This frees nothing. A handle that came from a real allocation still has to go through
// DisposeHandle, or its block stays allocated.
void ReleaseResource(Handle resource);
void DetachResource(Handle resource);
// In the classic Resource Manager this call hands the data over to the resource file. Here nothing
// takes it over, so the caller still owns the handle and must dispose of it.
void AddResource(Handle data, ResType type, int16_t id, ConstStr255Param name);
void CloseResFile(int16_t refNum);
// The usual save and restore pattern stays harmless: the 0 read here is passed back to UseResFile,
// which ignores it.
int16_t CurResFile();                                            // 0
// 0 is noErr, so it does not explain a null from GetResource. Callers have to test the handle
// itself, not this status.
int16_t ResError();                                              // 0
// The classic call reports failure as -1, so a test for -1 takes this 0 for an open file, even
// when none exists at the location. The number may go to UseResFile and CloseResFile but names no
// file that can be read.
int16_t FSpOpenResFile(const FileSpec* location, int8_t permission);  // 0
OSErr TbWritePictResource(Handle picture, int16_t id);           // 0
int32_t TbResourceSizeStub(Handle resource);                     // 0
int32_t TbResourceSizeStub2(Handle resource);                    // 0
int32_t TbResourceSizeStub3(Handle resource);                    // 0
// The 0 looks like success while outInfo stays unset; clear the record before the call if its
// fields are read afterwards.
OSErr TbPictureInfoStub(Handle picture, void* outInfo);          // 0
// null: no resource is ever found, so e.g. no busy cursor set starts.
Handle GetResource(ResType type, int16_t id);
Handle Get1Resource(ResType type, int16_t id);
Handle GetPicture(int16_t id);
Handle TbGetPictureResource(int16_t id);
// A null result means that id, type and name hold nothing from this call; test it before looking
// at them.
Handle GetResInfo(Handle resource, int16_t* id, ResType* type, StringPtr name);

// --- Memory and system -----------------------------------------------------
void CompactMem(int32_t needed);
// This stays 0 even after an allocation has failed. Take the failure from the status that calls
// such as NewHandleClear and SetHandleSize return.
OSErr MemError();                                                // 0
// 0, and *response is set to 0, so every version test fails.
OSErr Gestalt(OSType selector, int32_t* response);
// 0, and the volume and folder are set to 0.
OSErr FindFolder(int16_t volume, OSType folderType, Boolean create, int16_t* foundVolume,
                 int32_t* foundFolder);
// 200: compared with tick-count differences in milliseconds.
int32_t GetDblTime();

// --- File manager ----------------------------------------------------------
// All 0 (the file is left alone).
OSErr FSpDelete(const FileSpec* location);
OSErr TbMarkFile(const FileSpec* location, int16_t mark);
// A status of 0 does not mean that outInfo was filled. A caller that reads the type or creator, or
// passes the record on to FSpSetFInfo, must initialize it first.
OSErr FSpGetFInfo(const FileSpec* location, void* outInfo);
OSErr FSpSetFInfo(const FileSpec* location, const void* info);
OSErr SetFInfo(ConstStr255Param name, int16_t volume, const void* info);
OSErr FSDelete(ConstStr255Param name, int16_t volume);
OSErr HDelete(int16_t volume, int32_t folder, ConstStr255Param name);
// No file exists because of this 0; code that goes on to open the location needs the file created
// by other means.
OSErr HCreateStub(int16_t volume, int32_t folder, ConstStr255Param name, OSType creator, OSType type);
OSErr FlushVol(ConstStr255Param volumeName, int16_t volume);
OSErr TbFindCreatorFile(OSType creator, FileSpec* out);
OSErr TbDeleteByName(ConstStr255Param name);
// The position is not written, so seeking back to it later needs a value from elsewhere.
OSErr GetFPos(int16_t refNum, int32_t* position);
// The file keeps its length. Writing 60 bytes over a file of 100 and then calling this with 60
// leaves the last 40 old bytes in place.
OSErr SetEOF(int16_t refNum, int32_t length);
OSErr TbFileOpenStub(const FileSpec* location, int16_t* refNum);
OSErr TbFSpResolveStub(FileSpec* location);
// Both target and changed stay unset despite the 0. Start changed at 0, or a test of it branches
// on whatever the variable held.
OSErr TbResolveAliasStub(const FileSpec* from, Handle alias, FileSpec* target, Boolean* changed);
OSErr TbOpenDocFileStub(const FileSpec* location, void* document);
OSErr TbSaveDocFileStub(const FileSpec* location, void* document);
OSErr TbSaveDocFileStub2(const FileSpec* location, void* document);
OSErr TbSetDocCreatorStub(const FileSpec* location, OSType creator, OSType type);
int32_t TbCountDocFiles();
OSErr TbReadPrefsFile(void* prefs);
OSErr TbConvertDocStub(const FileSpec* location);
OSErr TbDocHeaderStub(void* document, void* header);
OSErr TbDocInfoStub(void* document, void* info);
OSErr TbDocInfoStub2(void* document, void* info);
int16_t TbGetPictureDepth(Handle picture);
// Clears the catalogue record's flag word (given by its address); 0.
OSErr TbClearCatFlag(uint16_t* flagWord);
// -43 is the classic fnfErr, file not found. It is returned for any location, even one whose file
// exists.
OSErr TbFileNotFoundStub(const FileSpec* location);                  // -43
void* TbOpenPrefsFile(const FileSpec* location);                     // null
Handle TbGetColorTable(int16_t id);                              // null
void TbGetPrefsFolder(FileSpec* out);
// The reply is not written here either. One that was not cleared beforehand may be read as an
// accepted choice.
void TbStandardChooser(void* filter, int16_t typeCount, const OSType* types, void* reply);
void TbCustomPutFile(ConstStr255Param prompt, ConstStr255Param name, void* reply, int16_t dialogId,
                     MacPoint where, void* hook, void* filter, void* userData);
void TbBeginFileDialog();
void TbEndFileDialog();
// The destination keeps its old bytes whatever the count; code that needs the data moved must use
// a real copy such as memcpy.
void TbCopyBlockStub(const void* src, void* dst, int32_t count);
// The hooked open-file chooser and its variant with a preview.  The reply is
// not written; callers clear it first and take that as a cancel.
void TbCustomGetFile(void* fileFilter, int16_t typeCount, const OSType* types, void* reply,
                     int16_t dialogId, MacPoint where, void* dialogHook, void* modalFilter,
                     int16_t* activeList, void* activateProc, void* userData, int16_t flags);
void TbCustomGetFilePreview(void* fileFilter, int16_t typeCount, const OSType* types, void* reply,
                            int16_t dialogId, MacPoint where, void* dialogHook, void* modalFilter,
                            int16_t* activeList, void* activateProc, void* userData, int16_t flags);

// --- Publish and subscribe -------------------------------------------------
OSErr TbSectionGetInfo(Handle section, void* outInfo);
OSErr TbSectionDispose(Handle section);
OSErr TbSectionRegister(Handle section, const FileSpec* document, Boolean* aliasChanged);
OSErr TbSectionUnregister(Handle section);
// outSection is not written, so start it at null and test it, not the status, before treating it
// as a section.
OSErr TbSectionNew(OSType kind, const FileSpec* container, int32_t id, Handle* outSection);
OSErr TbEditionFinish(void* edition);
OSErr TbEditionIsEmpty(void* edition);
OSErr TbEditionDeleteFile(const FileSpec* edition);
OSErr TbEditionGoTo(Handle section);
OSErr TbEditionAvailable(void* edition);
OSErr TbEditionCreateFile(const FileSpec* edition, OSType creator);
OSErr TbEditionGetInfo(Handle section, void* outInfo);
OSErr TbEditionIsPublisher(Handle section);
OSErr TbEditionOpen(Handle section, void** outEdition);
// Neither the buffer nor the count changes. If the caller put a buffer size of 256 in the count,
// it still reads 256 and must not be taken as bytes received.
OSErr TbEditionRead(void* edition, OSType format, void* buffer, int32_t* count);
OSErr TbLinkEntryInit(void* entry);
void* TbLinkEntryDocument(void* entry);                          // null
void TbSectionAddResource(Handle section, int16_t id);
void TbSectionWriteResource(Handle section);
void TbSectionCleanup(Handle section);
void TbSectionRemoveResource(Handle section);
void TbSectionSetChanged(Handle section, Boolean changed);
void TbEditionSetIndex(void* edition, int16_t index);
void TbLinkEntrySetTarget(void* entry, void* target);
void TbLinkEntrySetPlace(void* entry, const void* place);
void TbLinkEntrySetIndex(void* entry, int16_t index);
void TbLinkEntrySetKind(void* entry, int16_t kind);

// --- Old movie and picture output (all 0) ----------------------------------
OSErr TbOutKind1Prepare(void* job);
OSErr TbOutKind1Finish(void* job);
// As each step answers 0, an export loop that stops on an error runs through all its frames and
// ends as if it had succeeded, with no output written.
OSErr TbOutKind1SetFrame(void* job, int32_t frame);
OSErr TbOutKind1WriteFrame(void* job, void* port);
OSErr TbOutKind2Prepare(void* job);
OSErr TbOutKind2Open(void* job, const FileSpec* location);
OSErr TbOutKind2Create(void* job, const FileSpec* location);
OSErr TbOutKind2Options(void* job);
OSErr TbOutKind2SetFrame(void* job, int32_t frame);
OSErr TbOutKind2WriteFrame(void* job, void* port);
OSErr TbOutKind2Finish(void* job);
OSErr TbOutKind2Close(void* job);
OSErr TbOutKind3Prepare(void* job);
OSErr TbOutKind3SetFrame(void* job, int32_t frame);
OSErr TbOutKind3WriteFrame(void* job, void* port);
OSErr TbOutKind3Finish(void* job);
OSErr TbOutKind4Options(void* job);
// The 0 comes with outThumbnail unset. Start it at null before the call; the matching dispose call
// ignores what it is given.
OSErr TbMakeThumbnailStub(void* port, Handle* outThumbnail);
OSErr TbDisposeThumbnailStub(Handle thumbnail);

// --- Application hooks -----------------------------------------------------
void TbLightsChanged();
void TbShopClosedHook();
void TbQuitDone();
void TbStatusNoOp();
void TbFileCommand14();
void TbFileCommand15Done();
void TbOffscreenRowStub(void* port, int32_t row);
void TbPreviewNoOp(void* preview);
// The 0 is the same whatever the state of the program, so it cannot tell a caller whether the
// command had anything to do.
int32_t TbFileCommand8();                                        // 0
int32_t TbFileCommand12();                                       // 0
