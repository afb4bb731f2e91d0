// The import road in the crop mode: the road of ../import with the image
// area dialog between the file dialog and the workshop.
#define KINRA_IMPORT_CROP_ROAD 1
#include "tests/app/desktop/import/import_road_test.cpp"
