// The workshop's insert-object and paste-special dialogs and the formats
// they offer.
#pragma once

#include "platform/mfc/oledata.h"
#include "platform/mfc/oledlg.h"

// Commands of the workshop's data exchange.
enum : UINT {
  kShopCmdPaste = 57637,
  kShopCmdPasteSpecial = 57639,
  kShopCmdInsertObject = 57856,
};

// The format the workshop asks object servers to cache: SHOP_CF_ARTWORK,
// content, in global memory.
void ShopArtworkFormatEtc(FORMATETC* out);
// Display as icon disabled; the program's own scene class never offered.
void ShopSetupInsertDialog(COleInsertDialog* dialog);
// The two private formats (media 15, paste and link), the embedded-object
// (text 61586) and link-source (text 61585) formats; display as icon
// disabled.
void ShopAddPasteFormats(COlePasteSpecialDialog* dialog);

enum : UINT { kShopTxtEmbeddedObject = 61586, kShopTxtLinkSource = 61585 };

class CShopInsertDialog : public COleInsertDialog {
 public:
  CShopInsertDialog() : COleInsertDialog(IOF_SELECTCREATENEW, nullptr) {}
  // From a file or a link to one: first asking for the artwork format, then
  // for a drawing; a new object by its class.
  BOOL CreateItem(COleClientItem* pItem) override;
};

class CShopPasteSpecialDialog : public COlePasteSpecialDialog {
 public:
  CShopPasteSpecialDialog() : COlePasteSpecialDialog(PSF_SELECTPASTE, nullptr, nullptr) {}
  // A link, a static object or an object of the data: first asking for the
  // artwork format, then for a drawing.
  BOOL CreateItem(COleClientItem* pItem) override;
};
