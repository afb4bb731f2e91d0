// The object libraries' starter items: camera moves, light set-ups and
// props, each made with the commands a user's actions call on the sample
// scene and written as the library's Add to Library writes an item (its
// preview movie with the item inside), so that a first start shows
// libraries with something in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sample/sample.h"

// One starter item: the library folder it goes in (Cameras, Lights or
// Props), its name and what it is.
struct StarterItem {
  const char* folder;
  const char* name;
  const char* what;
};
// Every starter item, in the order they are made.
const std::vector<StarterItem>& StarterItems();

// Writes every starter item into FOLDER/Cameras, FOLDER/Lights and
// FOLDER/Props (made when missing); *written gets the item files' paths.
// 0, or the first failure's status (its step in *scene).
int32_t SampleMakeStarters(const std::string& folder, SampleScene* scene, std::vector<std::string>* written);
