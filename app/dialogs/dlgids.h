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
  IDC_TEXT_FONT_SHOWN = 1207,  // the face and style of the text's font
};

// Texts: the list's entry in text mode and the page captions (name, text,
// bevel, surface, light).
enum : int {
  IDS_PROPS_TEXT_ENTRY = 299,
  IDS_PAGE_CAPTION_FIRST = 61642,
};

// Controls of the name page: the name, the type and parent labels and the
// three flag check boxes.
enum : int {
  IDC_NAME_EDIT = 1213,
  IDC_NAME_TYPE = 1005,
  IDC_NAME_PARENT = 1080,
  IDC_NAME_FLAG_SHOWN = 1054,  // "Locked": checked while the object cannot be picked (0x08 clear)
  IDC_NAME_FLAG_10 = 1055,     // two-sided faces (0x10)
  IDC_NAME_FLAG_80 = 1056,     // picked as a group with its children (0x80)
};

// Texts of the name page: the type labels (of their own: the default
// object names take the numbers below 124) and the parent of a top-level
// object.
enum : int {
  IDS_TYPE_EXTRUDE = 241,
  IDS_TYPE_LATHE = 242,
  IDS_TYPE_LIGHT = 243,
  IDS_TYPE_CAMERA = 244,
  IDS_TYPE_OUTLINE = 245,
  IDS_TYPE_TEXT = 246,
  IDS_PARENT_NONE = 240,
};

// Controls of the light page.
enum : int {
  IDC_LIGHT_CONE = 1097,
  IDC_LIGHT_CONE_TEXT = 1159,
  IDC_LIGHT_EDGE = 1121,
  IDC_LIGHT_EDGE_TEXT = 1160,
  IDC_LIGHT_SHADOWS = 1158,
  IDC_LIGHT_POINT = 1156,
  IDC_LIGHT_SPOT = 1157,
  IDC_LIGHT_INTENSITY = 1191,
  IDC_LIGHT_INTENSITY_LABEL = 1192,
  IDC_LIGHT_COLOUR = 1190,
  IDC_LIGHT_CONE_LABEL = 1010,
  IDC_LIGHT_LABEL_FIRST = 1178,
  IDC_LIGHT_LABEL_LAST = 1184,
};

// The object picker: its template, the object list, the camera and light
// combo, and the text of an empty scene.
enum : int {
  IDD_OBJECT_PICKER = 189,
  IDC_PICK_OBJECTS = 1076,
  IDC_PICK_SOURCES = 1107,
  IDS_PICK_NO_OBJECTS = 256,
};

// Controls and texts of the bevel page.
enum : int {
  IDC_BEVEL_BOTH = 1045,
  IDC_BEVEL_BOX = 1083,
  IDC_BEVEL_KIND = 1051,
  IDC_BEVEL_DEPTH = 1190,
  IDC_BEVEL_HEIGHT = 1191,
  IDC_BEVEL_DEPTH_SPIN = 1016,
  IDC_BEVEL_HEIGHT_SPIN = 1017,
  IDS_BEVEL_KIND_FIRST = 10118,  // kinds 0 to 3
  IDS_BEVEL_MIXED = 61612,
};

// Controls, timer and texts of the surface page.
enum : int {
  IDC_SURFPAGE_LIBWINDOW = 1099,
  IDC_SURFPAGE_ENV = 1130,
  IDC_SURFPAGE_PREVIEW = 1083,
  IDC_SURFPAGE_LIST = 1077,
  IDC_SURFPAGE_FILES = 1019,
  kSurfPageTimer = 9776,
  kSurfPageTimerPeriod = 10,
  IDS_SURFPAGE_NONE = 143,
  IDS_SURFPAGE_PARENT = 144,
  IDS_SURFPAGE_UNREADABLE = 179,
};
