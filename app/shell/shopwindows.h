// The road between the scene and the outline workshop: the scene frame
// opens the workshop on an outline object (template 130 makes the frame and
// its views; the scene frame hides and disables itself), the object-info
// command binds its pending edit to it, and the workshop's end hands the
// edit back to the scene (ObjEditOutline) and gives the scene frame its
// place back.
#pragma once

#include <cstdint>

class CSingleDocTemplate;
struct OutlineEditRecord;
struct SceneObject;

// Template 130: CShopDoc, CShopFrame, CShopView.
CSingleDocTemplate* ShopMakeTemplate();

// Opens the workshop on the object in the mode (0 lathe, 1 extrusion,
// 2 skin): 1 when the workshop frame stands, 0 when it could not be made
// (the scene frame stays as it was).
int32_t ShopOpenForObject(SceneObject* object, int32_t mode);
// Keeps the pending edit of the object until the workshop ends.  A record
// bound while another is held replaces it (the older one is cancelled).
void ShopBindObject(SceneObject* object, OutlineEditRecord* record);
// The workshop ended: the bound edit goes to ObjEditOutline (changed: the
// outline was changed; allKeys: the check box of the closing bar); without
// a bound edit nothing is recorded.
void ShopReturnToScene(SceneObject* object, int32_t changed, int32_t allKeys);

// The workshop frame's window while it stands (null otherwise).
void* ShopFrameWindowHandle();

// Connects the workshop's windows: the template of the start-up, the object
// command's open and bind, the engine's source-item release, the editor's
// hook table and the alerts' Shop frame.
void AppConnectShopWindowHooks();
