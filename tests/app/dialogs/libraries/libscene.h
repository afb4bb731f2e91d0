// The library tests' scene: the dialog fixture with a current scene
// document (its default light first), the configuration folder in the
// scratch folder, and item files made by hand.
#pragma once

#include <string>

#include "mac/mactypes.h"
#include "tests/app/dialogs/libraries/libfixture.h"

struct SceneObject;

class LibSceneTest : public LibDialogTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new object at top level (or as the last child of parent).
  SceneObject* AddObject(int type, const char* name, SceneObject* parent = nullptr);
  // A second document made current.
  void OpenSecondScene();
  // The number of top-level objects of the type and name in the current scene.
  int CountNamed(int type, const char* name);

  std::string config_;
};

// The bytes of a small AVI form: its header list and, with a tag, one
// chunk of that tag holding payload.
std::string AviBytes(const char* tag = nullptr, const std::string& payload = "");
// A length-prefixed copy of the text (kept until the next call).
ConstStr255Param Pas(const char* text);
