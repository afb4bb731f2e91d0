// Numbers of the object properties dialog and its pages: templates,
// controls and texts of the resource library.
#pragma once

// Templates.
enum : int {
  IDD_OBJECT_PROPS = 220,
  IDD_PAGE_NAME = 158,
  IDD_PAGE_TEXT = 177,
  IDD_PAGE_BEVEL = 168,
  IDD_PAGE_SURFACE = 223,
  IDD_PAGE_LIGHT = 235,
};

// Controls of the dialog.
enum : int {
  IDC_PROPS_APPLY = 1036,
  IDC_PROPS_TABS = 1015,
  IDC_PROPS_OBJECTS = 1120,
};

// Controls of the text page.
enum : int {
  IDC_TEXT_EDIT = 1102,
  IDC_TEXT_FONT = 3,
  IDC_TEXT_SIZE = 1190,
  IDC_TEXT_SIZE_LABEL = 1206,
};

// Texts: the list's entry in text mode and the page captions (name, text,
// bevel, surface, light).
enum : int {
  IDS_PROPS_TEXT_ENTRY = 299,
  IDS_PAGE_CAPTION_FIRST = 61642,
};
