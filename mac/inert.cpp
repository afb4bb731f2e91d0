// The inert Toolbox calls: each returns its fixed answer and touches nothing.
#include "mac/inert.h"

// Menus.
void DisposeMenu(Handle) {}
void DeleteMenuItem(Handle, int16_t) {}
void AppendMenu(Handle, ConstStr255Param) {}
// No mark is kept anywhere, so a caller that needs an item's state has to hold it itself.
void SetItemMark(Handle, int16_t, int16_t) {}
void TbAppendMenuString(Handle, ConstStr255Param) {}
void DeleteMenu(int16_t) {}
void HiliteMenu(int16_t) {}
void DrawMenuBar() {}
void TbSetMenuItemFlag(Handle, int16_t, int16_t) {}
void TbSetEditMenuItemFlag(int16_t, int16_t) {}
void TbSetMenuItemRange(Handle, int16_t, int16_t, int16_t) {}
void SetItemCmd(Handle, int16_t, int16_t) {}
// A loop over items 1 to the count therefore runs zero times, also after AppendMenu.
int16_t CountMItems(Handle) { return 0; }
// Toolbox menu items are numbered from 1, so 0 stands for no matching item.
int16_t TbFindMenuItem(Handle, ConstStr255Param) { return 0; }
int32_t TbPopUpSelect(Handle, int16_t, int16_t, int16_t) { return 0; }
// The null handle can be passed on to the menu calls here, because they ignore their handle
// argument.
Handle NewMenu(int16_t, ConstStr255Param) { return nullptr; }
// A fixed 10, not tied to any menu made through NewMenu.
int16_t TbObjectMenuId() { return 10; }

// Windows.
void SelectWindow(void*) {}
void MoveWindow(void*, int16_t, int16_t, Boolean) {}
void SizeWindow(void*, int16_t, int16_t, Boolean) {}
void ShowHide(void*, Boolean) {}
void SetWTitle(void*, ConstStr255Param) {}
void TbSelectFloatingWindow(void*) {}
void TbHiliteFloater(void*, Boolean) {}
void TbInvalFloaterItem(void*, int16_t) {}
void TbSetVisibleRgn(void*, Handle) {}
void TbPlaceWindowDefault(void*) {}
void TbSetWindowTitleFlag(Handle, ConstStr255Param, int16_t) {}
void TbSetWindowKindFlag(void*, int16_t, Boolean) {}
void TbViewDrawHook(void*) {}
void TbFrameFocus(void*) {}
void InvertRoundRect(const void*, int16_t, int16_t) {}
void SendBehind(void*, void*) {}
// The point is not written, so it must hold a usable value before the call if it is read
// afterwards.
void TbGetScreenCentre(MacPoint*) {}
void TbCenterOnFrontWindow(void*) {}
int32_t TbRegionTestStub(Handle) { return 0; }
int32_t TbRectTestStub(const void*) { return 0; }
// The answer is the returned 0; nothing is stored through the pointer.
int32_t TbGetScreenRectStub(void*) { return 0; }
int32_t TbGetWindowTint(void*) { return 0; }
int32_t TbGetWindowTintFore(void*, void*) { return 0; }
int32_t TbGetWindowTintBack(void*, void*) { return 0; }
// Null even after SelectWindow, which records nothing, so callers have to test the result before
// using it as a window.
void* FrontWindow() { return nullptr; }

// Dialogs and controls.
void ModalDialog(void*, int16_t*) {}
void SelIText(void*, int16_t, int16_t, int16_t) {}
// The text is not even set to empty: a caller that reads it must have set its length byte
// beforehand.
void GetIText(Handle, StringPtr) {}
void SetIText(Handle, ConstStr255Param) {}
void HideDialogItem(void*, int16_t) {}
// None of the three outputs is written. Kind, handle and rectangle keep what the caller put there,
// so the handle should start as null.
void GetDItem(void*, int16_t, int16_t*, Handle*, void*) {}
void SetDialogDefaultItem(void*, int16_t) {}
void DisposeDialog(void*) {}
void TbDialogShowDone(void*) {}
void TbSetUserItemProc(void*, int16_t, void*) {}
void TbDialogShowItems(void*) {}
void TbSetDialogItemHilite(void*, int16_t, int16_t) {}
void TbSetDialogItemMax(void*, int16_t, int16_t) {}
void TbSetDialogItemMin(void*, int16_t, int16_t) {}
void TbSetDialogItemValue(void*, int16_t, int16_t) {}
void TbControlRectStub(void*, int16_t, void*) {}
void TbControlValueStub(void*, int16_t, int16_t) {}
void TbTextEditScroll(void*, int16_t, int16_t) {}
void TbDialogRefresh(void*) {}
void DialogCopy(void*) {}
void DialogCut(void*) {}
void DialogPaste(void*) {}
void ParamText(ConstStr255Param, ConstStr255Param, ConstStr255Param, ConstStr255Param) {}
void TbNoteError(int32_t) {}
// Returns at once without waiting, and the second argument receives no tick count; a loop paced by
// this call runs at full speed.
void Delay(int32_t, int32_t*) {}
void TbIdleStub() {}
void TbDialogIdleStub(void*) {}
// Independent of TbSetDialogItemValue, which stores nothing: setting 5 and then asking still gives
// 0.
int16_t GetCtlValue(Handle) { return 0; }
int32_t TbKeyTranslate(int16_t, int32_t) { return 0; }
// Nothing is shown and no choice is awaited; the caller goes on at once with answer 0.
int16_t TbAlert(int16_t, int32_t, int32_t) { return 0; }
int16_t TbAlertStub2(int16_t) { return 0; }
int16_t TbConfirmSaveStub(ConstStr255Param) { return 0; }
// Answers 1, where the neighbouring alert and confirm calls answer 0, so callers of this one take
// the branch for 1.
int16_t TbConfirmStub(int16_t) { return 1; }
Handle TbTextEditText(void*) { return nullptr; }
// The file location is not filled in when this returns 0, so it must not be read as a chosen file.
int16_t TbLocateFilePrompt(ConstStr255Param, FileSpec*) { return 0; }

// Resources.
void UseResFile(int16_t) {}
void ReleaseResource(Handle) {}
void DetachResource(Handle) {}
void AddResource(Handle, ResType, int16_t, ConstStr255Param) {}
void CloseResFile(int16_t) {}
// UseResFile keeps no state, so saving this value, switching and restoring it is harmless and has
// no effect.
int16_t CurResFile() { return 0; }
// Stays 0 even after GetResource has returned null, so a failed lookup shows in the handle and not
// here.
int16_t ResError() { return 0; }
// The Resource Manager reports a failed open as -1, so this 0 passes that test although no file is
// opened. CloseResFile accepts it and does nothing.
int16_t FSpOpenResFile(const FileSpec*, int8_t) { return 0; }
OSErr TbWritePictResource(Handle, int16_t) { return 0; }
// A size of 0 makes a copy or loop sized by it do no work.
int32_t TbResourceSizeStub(Handle) { return 0; }
int32_t TbResourceSizeStub2(Handle) { return 0; }
int32_t TbResourceSizeStub3(Handle) { return 0; }
OSErr TbPictureInfoStub(Handle, void*) { return 0; }
// Every type and number gives null, so code using these lookups must have a path for an absent
// resource.
Handle GetResource(ResType, int16_t) { return nullptr; }
Handle Get1Resource(ResType, int16_t) { return nullptr; }
Handle GetPicture(int16_t) { return nullptr; }
Handle TbGetPictureResource(int16_t) { return nullptr; }
// The number, type and name outputs stay as they were; the null result is the sign that they hold
// nothing new.
Handle GetResInfo(Handle, int16_t*, ResType*, StringPtr) { return nullptr; }

// Memory and system.
void CompactMem(int32_t) {}
OSErr MemError() { return 0; }
// Every selector succeeds with a response of 0, so a caller testing a feature bit, such as
// response & (1 << 3), finds it clear. The status alone therefore does not show that a feature
// exists.
OSErr Gestalt(OSType, int32_t* response) {
  if (response) *response = 0;
  return noErr;
}
// Reports success with volume 0 and folder 0 whatever folder is asked for, and creates none even
// when the flag requests it. Either output may be null independently of the other.
OSErr FindFolder(int16_t, OSType, Boolean, int16_t* foundVolume, int32_t* foundFolder) {
  if (foundVolume) *foundVolume = 0;
  if (foundFolder) *foundFolder = 0;
  return noErr;
}
// A constant, so it does not follow the user's mouse settings.
int32_t GetDblTime() { return 200; }

// File manager.
OSErr FSpDelete(const FileSpec*) { return 0; }
OSErr TbMarkFile(const FileSpec*, int16_t) { return 0; }
OSErr FSpGetFInfo(const FileSpec*, void*) { return 0; }
OSErr FSpSetFInfo(const FileSpec*, const void*) { return 0; }
OSErr SetFInfo(ConstStr255Param, int16_t, const void*) { return 0; }
// Reports success but removes nothing; PBHDelete is the call that deletes a named file.
OSErr FSDelete(ConstStr255Param, int16_t) { return 0; }
OSErr HDelete(int16_t, int32_t, ConstStr255Param) { return 0; }
// Makes no file in spite of the 0, while HCreate creates one and writes its header.
OSErr HCreateStub(int16_t, int32_t, ConstStr255Param, OSType, OSType) { return 0; }
OSErr FlushVol(ConstStr255Param, int16_t) { return 0; }
OSErr TbFindCreatorFile(OSType, FileSpec*) { return 0; }
OSErr TbDeleteByName(ConstStr255Param) { return 0; }
// Takes a reference number and leaves the position unwritten; for a FileRec the position comes
// from TbFileTell.
OSErr GetFPos(int16_t, int32_t*) { return 0; }
OSErr SetEOF(int16_t, int32_t) { return 0; }
OSErr TbFileOpenStub(const FileSpec*, int16_t*) { return 0; }
OSErr TbFSpResolveStub(FileSpec*) { return 0; }
// Neither the target location nor the flag is written, so a caller should fill the target with the
// original location first.
OSErr TbResolveAliasStub(const FileSpec*, Handle, FileSpec*, Boolean*) { return 0; }
OSErr TbOpenDocFileStub(const FileSpec*, void*) { return 0; }
OSErr TbSaveDocFileStub(const FileSpec*, void*) { return 0; }
OSErr TbSaveDocFileStub2(const FileSpec*, void*) { return 0; }
OSErr TbSetDocCreatorStub(const FileSpec*, OSType, OSType) { return 0; }
int32_t TbCountDocFiles() { return 0; }
// Success leaves the caller's block as it was, so values set before the call remain in force.
OSErr TbReadPrefsFile(void*) { return 0; }
OSErr TbConvertDocStub(const FileSpec*) { return 0; }
OSErr TbDocHeaderStub(void*, void*) { return 0; }
OSErr TbDocInfoStub(void*, void*) { return 0; }
OSErr TbDocInfoStub2(void*, void*) { return 0; }
int16_t TbGetPictureDepth(Handle) { return 0; }
// Clears the whole word and not a single bit: 0x0101 becomes 0. A null pointer is accepted.
OSErr TbClearCatFlag(uint16_t* flagWord) {
  if (flagWord) *flagWord = 0;
  return noErr;
}
// The one status in this group that is not 0, returned even if the file exists.
OSErr TbFileNotFoundStub(const FileSpec*) { return fnfErr; }
void* TbOpenPrefsFile(const FileSpec*) { return nullptr; }
Handle TbGetColorTable(int16_t) { return nullptr; }
void TbGetPrefsFolder(FileSpec*) {}
// The reply block is not touched, so the caller must preset it to mean "nothing chosen".
void TbStandardChooser(void*, int16_t, const OSType*, void*) {}
void TbCustomPutFile(ConstStr255Param, ConstStr255Param, void*, int16_t, MacPoint, void*, void*, void*) {}
void TbBeginFileDialog() {}
void TbEndFileDialog() {}
// No bytes move: the destination keeps its contents whatever length is passed.
void TbCopyBlockStub(const void*, void*, int32_t) {}
void TbCustomGetFile(void*, int16_t, const OSType*, void*, int16_t, MacPoint, void*, void*, int16_t*, void*, void*, int16_t) {}
void TbCustomGetFilePreview(void*, int16_t, const OSType*, void*, int16_t, MacPoint, void*, void*, int16_t*, void*, void*, int16_t) {}

// Publish and subscribe.
OSErr TbSectionGetInfo(Handle, void*) { return 0; }
OSErr TbSectionDispose(Handle) { return 0; }
OSErr TbSectionRegister(Handle, const FileSpec*, Boolean*) { return 0; }
OSErr TbSectionUnregister(Handle) { return 0; }
// Returns 0 without storing a handle, so the handle variable should be null beforehand and tested
// afterwards.
OSErr TbSectionNew(OSType, const FileSpec*, int32_t, Handle*) { return 0; }
OSErr TbEditionFinish(void*) { return 0; }
OSErr TbEditionIsEmpty(void*) { return 0; }
OSErr TbEditionDeleteFile(const FileSpec*) { return 0; }
OSErr TbEditionGoTo(Handle) { return 0; }
OSErr TbEditionAvailable(void*) { return 0; }
OSErr TbEditionCreateFile(const FileSpec*, OSType) { return 0; }
OSErr TbEditionGetInfo(Handle, void*) { return 0; }
OSErr TbEditionIsPublisher(Handle) { return 0; }
OSErr TbEditionOpen(Handle, void**) { return 0; }
// Neither the buffer nor the count changes. The count still shows the number asked for, so success
// here does not mean that bytes arrived.
OSErr TbEditionRead(void*, OSType, void*, int32_t*) { return 0; }
OSErr TbLinkEntryInit(void*) { return 0; }
// TbLinkEntrySetTarget stores nothing, so this stays null after it.
void* TbLinkEntryDocument(void*) { return nullptr; }
void TbSectionAddResource(Handle, int16_t) {}
void TbSectionWriteResource(Handle) {}
void TbSectionCleanup(Handle) {}
void TbSectionRemoveResource(Handle) {}
void TbSectionSetChanged(Handle, Boolean) {}
void TbEditionSetIndex(void*, int16_t) {}
void TbLinkEntrySetTarget(void*, void*) {}
void TbLinkEntrySetPlace(void*, const void*) {}
void TbLinkEntrySetIndex(void*, int16_t) {}
void TbLinkEntrySetKind(void*, int16_t) {}

// Old movie and picture output (all 0).
OSErr TbOutKind1Prepare(void*) { return 0; }
OSErr TbOutKind1Finish(void*) { return 0; }
OSErr TbOutKind1SetFrame(void*, int32_t) { return 0; }
// Each step of an output run reports success, so a caller gets through preparing, writing frames
// and finishing without an error and without any output.
OSErr TbOutKind1WriteFrame(void*, void*) { return 0; }
OSErr TbOutKind2Prepare(void*) { return 0; }
OSErr TbOutKind2Open(void*, const FileSpec*) { return 0; }
OSErr TbOutKind2Create(void*, const FileSpec*) { return 0; }
OSErr TbOutKind2Options(void*) { return 0; }
OSErr TbOutKind2SetFrame(void*, int32_t) { return 0; }
OSErr TbOutKind2WriteFrame(void*, void*) { return 0; }
OSErr TbOutKind2Finish(void*) { return 0; }
OSErr TbOutKind2Close(void*) { return 0; }
OSErr TbOutKind3Prepare(void*) { return 0; }
OSErr TbOutKind3SetFrame(void*, int32_t) { return 0; }
OSErr TbOutKind3WriteFrame(void*, void*) { return 0; }
OSErr TbOutKind3Finish(void*) { return 0; }
OSErr TbOutKind4Options(void*) { return 0; }
// Stores no handle despite the 0; TbDisposeThumbnailStub in turn ignores what it is given and
// frees nothing.
OSErr TbMakeThumbnailStub(void*, Handle*) { return 0; }
OSErr TbDisposeThumbnailStub(Handle) { return 0; }

// Application hooks.
void TbLightsChanged() {}
void TbShopClosedHook() {}
void TbQuitDone() {}
void TbStatusNoOp() {}
void TbFileCommand14() {}
void TbFileCommand15Done() {}
// The row behind the pointer keeps its contents, so it has to be filled elsewhere before it is
// used.
void TbOffscreenRowStub(void*, int32_t) {}
void TbPreviewNoOp(void*) {}
int32_t TbFileCommand8() { return 0; }
int32_t TbFileCommand12() { return 0; }
