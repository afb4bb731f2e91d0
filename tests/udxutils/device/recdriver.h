// A back end for the tests: records every call it receives as one line of
// text, answers capabilities from a table, and counts its destructions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "color/clreffect.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxcontain.h"
#include "udxutils/udxhandle.h"

// Stands at the end of a device chain, notes the calls that reach it and gives preset answers
// instead of drawing. RecBackEnd registers Make for one device type; the factory calls Make, which
// copies the static presets into the new driver and leaves its address in last. Tests therefore
// set nextCaps and nextValid before creating a device and use the driver's own fields afterwards.
// Several overrides log first and then call the base class, so lines caused by the base class
// follow the line of the call itself.
class RecDriver : public UdxDriver {
 public:
  explicit RecDriver(UdxDeviceHandle* owner = nullptr) : UdxDriver(owner) {}
  ~RecDriver() override { ++destroyed; }

  static inline int destroyed = 0;
  // The next RecDriver made by the registered maker takes these.
  static inline std::map<int32_t, int32_t> nextCaps;
  static inline int32_t nextValid = 1;
  // Does not own the driver, which is deleted with its chain. It is cleared only when the
  // RecBackEnd ends, so use it only while the handle lives.
  static inline RecDriver* last = nullptr;

  std::vector<std::string> log;
  std::map<int32_t, int32_t> caps;  // missing: 1
  std::vector<int32_t> asked;       // capability numbers in the order asked
  // Runs parallel to asked: entry i is the argument that came with question i.
  std::vector<const void*> askedArgs;
  int32_t valid = 1;
  int32_t viewMappingOk = 0;
  // Written by SetViewMapping and handed back by GetViewMapping, but only while viewMappingOk is
  // set.
  UdxViewMapping current{};
  std::vector<std::vector<ColourEffect*>> effectLists;  // each SetColourEffects: the effects handed on
  // Runs parallel to effectLists and tells a null list from one without effects.
  std::vector<bool> effectNull;
  // Counted from 0, so 2 makes the third call fail; -1 matches no call.
  int32_t failCharAt = -1;  // DrawChar answers 100 at this call index
  int32_t charCalls = 0;
  int32_t setCharStyleResult = 0;
  int32_t clipLevel = 0;
  int32_t clipped = 0;
  // The chain seen from the owner during the last DrawPath.
  std::vector<UdxDevice*> chainAtDraw;
  int containersAtDraw = 0;
  std::vector<const UdxStyle*> groupStyles;
  // Copies beside the addresses in groupStyles: the address shows which style was passed, the copy
  // what it held at that moment, even if the caller changes it later. A null style is kept as an
  // empty one.
  std::vector<UdxStyle> groupStyleCopies;
  std::vector<const UdxStyle*> charStyles;

  void Log(const std::string& s) { log.push_back(s); }

  UdxDevice* CloneOnto(UdxDevice* target) override { return target; }
  // Questions go into asked and not into log, so tests can compare the log without counting them.
  int32_t QueryCapability(int32_t capability, const void* argument) override {
    asked.push_back(capability);
    askedArgs.push_back(argument);
    auto it = caps.find(capability);
    return it == caps.end() ? 1 : it->second;
  }
  int32_t IsValid() override { return valid; }
  int32_t GetClipLevel() override { return clipLevel; }
  int32_t IsClipped() override { return clipped; }
  int32_t BeginTextObject(int32_t*) override {
    Log("BeginTextObject");
    return 0;
  }
  int32_t EndTextObject() override {
    Log("EndTextObject");
    return 0;
  }
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix*, const RECT*) override {
    Log("BeginTextGroup");
    groupStyles.push_back(style);
    groupStyleCopies.push_back(style ? *style : UdxStyle{});
    return 0;
  }
  int32_t EndTextGroup() override {
    Log("EndTextGroup");
    return 0;
  }
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t, int32_t, int32_t) override {
    Log("SetCharStyle " + std::to_string(face));
    charStyles.push_back(style);
    return setCharStyleResult;
  }
  int32_t DrawChar(uint32_t code, const POINT* p) override {
    Log("DrawChar " + std::to_string(code) + " " + std::to_string(p->x));
    // Compares the index before raising it, so the failing call is counted too and later calls
    // succeed again.
    return charCalls++ == failCharAt ? 100 : 0;
  }
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override {
    std::string s = "DrawChars " + std::to_string(count);
    for (int32_t i = 0; i < count; ++i) s += " " + std::to_string(codes[i]);
    Log(s);
    return UdxDriver::DrawChars(count, codes, positions);
  }
  std::vector<POINT> lastPoints;
  std::vector<BYTE> lastTypes;
  RECT lastBounds{};
  int32_t DrawPath(const UdxStyle*, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT*) override {
    Log("DrawPath " + std::to_string(count));
    // The arrays are copied because the caller may build them just for this call, as the rectangle
    // helper's five points show.
    lastPoints.assign(points, points + count);
    lastTypes.assign(types, types + count);
    // Missing bounds are kept as an all-zero rectangle, so nothing is left over from an earlier
    // path.
    lastBounds = bounds ? *bounds : RECT{};
    chainAtDraw.clear();
    containersAtDraw = 0;
    // Starts at the owner and not at this driver, to see the filters in front of it. It has to
    // happen during the call, while temporary filters are still linked. Without an owner the list
    // stays empty.
    for (UdxDevice* d = owner_; d; d = d->Next()) {
      chainAtDraw.push_back(d);
      if (dynamic_cast<UdxContainerFilter*>(d)) ++containersAtDraw;
    }
    return 0;
  }
  int32_t DrawRectangle(const UdxStyle*, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t radius,
                        int32_t rotation, const RECT* b, RECT*) override {
    Log("DrawRectangle " + std::to_string(cx) + " " + std::to_string(cy) + " " + std::to_string(w) + " " +
        std::to_string(h) + " " + std::to_string(radius) + " " + std::to_string(rotation) + " bounds " +
        std::to_string(b->left) + " " + std::to_string(b->top) + " " + std::to_string(b->right) + " " +
        std::to_string(b->bottom));
    return 0;
  }
  int32_t AddClipRegion(const UdxClipRegion*, int32_t mode, int32_t allow) override {
    Log("AddClipRegion " + std::to_string(mode) + " " + std::to_string(allow));
    return 0;
  }
  int32_t BeginPage() override {
    Log("BeginPage");
    return 0;
  }
  int32_t BeginLayer(const UdxLayerRecord*) override {
    Log("BeginLayer");
    return 0;
  }
  int32_t CharInfo(const UdxCharInfoRecord*) override {
    Log("CharInfo");
    return 0;
  }
  int32_t PushTint(const ColourEffect*) override {
    Log("PushTint");
    return 0;
  }
  int32_t PopTint() override {
    Log("PopTint");
    return 0;
  }
  int32_t PushMappingMode(const RECT* w, const POINT* c) override {
    Log("PushMappingMode");
    return UdxDriver::PushMappingMode(w, c);
  }
  int32_t PopMappingMode() override {
    Log("PopMappingMode");
    return UdxDriver::PopMappingMode();
  }
  int32_t AddGlobalTransform(const XfMatrix*) override {
    Log("AddGlobalTransform");
    return 0;
  }
  int32_t RestoreLastGlobalTransform() override {
    Log("RestoreLastGlobalTransform");
    return 0;
  }
  int32_t RenderNested(void* target, uintptr_t argument) override {
    Log("RenderNested " + std::to_string(argument));
    // A fixed nonzero answer, so a test can tell that the result came from here.
    return 7;
  }
  int32_t SetViewMapping(const UdxViewMapping* m) override {
    current = *m;
    Log("SetViewMapping");
    return 1;
  }
  int32_t GetViewMapping(UdxViewMapping* m) override {
    // On this path the caller's record is left untouched.
    if (!viewMappingOk) return 0;
    *m = current;
    return 1;
  }
  int32_t SetColourEffects(const ColourEffectList* list) override {
    std::vector<ColourEffect*> effects;
    // Only the effects' addresses are kept, so they are good for comparing and must not be
    // followed once the effects are freed.
    for (int i = 0; i < ClrFxListCount(list); ++i) effects.push_back(ClrFxListGet(list, i));
    effectLists.push_back(effects);
    effectNull.push_back(list == nullptr);
    return UdxDriver::SetColourEffects(list);
  }
};

// Registers RecDriver as the back end of a type for the life of the object.
class RecBackEnd {
 public:
  // Keeps the maker that was registered before, which the destructor puts back. Two objects for
  // the same type must therefore end in reverse order.
  explicit RecBackEnd(int32_t type) : type_(type) { old_ = UdxRegisterBackEnd(type, &Make); }
  ~RecBackEnd() {
    UdxRegisterBackEnd(type_, old_);
    RecDriver::nextCaps.clear();
    RecDriver::nextValid = 1;
    RecDriver::last = nullptr;
  }

  // Ignores the type and the parameter record; only the owner matters, as DrawPath walks the chain
  // from it.
  static UdxDevice* Make(int32_t, UdxDeviceHandle* owner, void*) {
    RecDriver* d = new RecDriver(owner);
    d->caps = RecDriver::nextCaps;
    d->valid = RecDriver::nextValid;
    RecDriver::last = d;
    return d;
  }

 private:
  int32_t type_;
  UdxBackEndMaker old_;
};

// The devices of a handle's chain, from the handle on.
inline std::vector<UdxDevice*> ChainOf(UdxDevice* head) {
  // The pointers are borrowed, so two results can be compared to show that a chain is unchanged; a
  // null head gives an empty vector.
  std::vector<UdxDevice*> chain;
  for (UdxDevice* d = head; d; d = d->Next()) chain.push_back(d);
  return chain;
}
