// Numbers of the filter dialogs' templates, controls, texts and help tables
// in the resource library.
#pragma once

enum : int {
  // Templates (help tables have the template's number).
  kDlgExport = 0x6100,
  kDlgImport = 0x610C,
  kDlgSelectImage = 24842,
  kDlgResample = 24843,
  kDlgRecent = 24846,
  kDlgRaster = 24847,
  kDlgFormatInfo = 24850,
  kHelpExport = 0x6100,
  kHelpImport = 24844,
  kBmpRecent = 24851,

  // The export template.
  kIdExpOptions = 1138,
  kIdExpOptionsLabel = 24853,
  kIdInfo = 60016,
  kIdPageText = 60024,
  kIdExpPage = 60024,
  kIdExpNoOptions = 60031,
  kIdExpCheck1000 = 60044,
  kIdExpOk = 60045,
  kIdExpCancel = 60046,
  kIdExpCheck100 = 60047,
  kIdExpHelp = 60049,
  // The format information.
  kIdInfoText0 = 60040,
  kIdInfoText1 = 60041,
  kIdInfoText2 = 60043,
  kIdInfoText3 = 60042,
};

// Texts.
enum : int {
  kTxtImportTitle = 24870,
  kTxtExportTitle = 24871,
  kTxtImportModes = 24872,  // @text 24872-24875
  kTxtNewFolder = 24903,
  kTxtEditFolders = 24904,
  kTxtRecentSection = 24910,
  kTxtRecentKeys = 24911,  // @text 24911-24915
  kTxtRasterTitleImport = 24901,
  kTxtRasterTitleExport = 24902,
  kTxtDepthNames = 24916,  // @text 24916-24921
  kTxtDetailsMore = 24922,
  kTxtDetailsLess = 24923,
  kTxtDepthWords = 24924,  // @text 24924-24929
  kTxtImportButton = 24931,
  kTxtExportButton = 24932,
  kTxtBytes = 24933,
  kTxtSizePresets = 24938,  // @text 24938-24942
  kTxtKeyFolder = 24943,
  kTxtKeyExportPath = 24943,
  kTxtKeyPreview = 24944,
  kTxtKeyMode = 24945,
  kTxtKeyNoOptions = 24946,
  kTxtKeyChoice = 24947,
  kTxtKeyCheck100 = 24949,
  kTxtImportSection = 24950,
  kTxtExportSection = 24951,
  kTxtKeyDetails = 24952,
  kTxtRasterSection = 24954,
  kTxtRasterKeys = 24955,  // @text 24955-24963
  kTxtResolutionPresets = 24964,  // @text 24964-24969
  kTxtKeyDepth = 24970,
  kTxtKeyExportFormat = 24976,
};
