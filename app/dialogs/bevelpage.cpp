// The bevel editor state and BevelEditRun.
#include "app/dialogs/bevelpage.h"

#include "mac/cursors.h"
#include "mac/ports.h"

namespace {

struct BevelEditor {
  BevelParams record = {};
  int16_t kind = 1;
};
BevelEditor gEditor;

void BevelEdLoad(const BevelParams& record) {
  gEditor.record = record;
  gEditor.kind = BevelEditorKind(record.kind);
}

}  // namespace

int16_t BevelEditorKind(int16_t recordKind) {
  switch (recordKind) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case -1: return 6;
    default: return 1;
  }
}

int16_t BevelEditRun(BevelParams* record, int32_t) {
  if (!record) return 0;
  TbSetCursorById(1);
  GrafPort* saved = nullptr;
  GetPort(&saved);
  BevelEdLoad(*record);
  int16_t result = gEditor.kind != 6 ? 1 : 0;
  if (result) *record = gEditor.record;
  SetPort(saved);
  return result;
}
