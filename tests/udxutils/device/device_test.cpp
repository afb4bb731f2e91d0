// The root device at a chain end and in front of a back end, and the
// chain-building calls.
#include <gtest/gtest.h>

#include "tests/udxutils/device/recdriver.h"
#include "udxutils/udxfilters.h"

namespace {

// Exercises the root device alone, in front of a driver, and as part of longer chains. Alone it
// answers for itself, and with a next device it forwards. A handle owns a chain, filters are
// inserted directly behind it, and the back end sits last. Deleting a device also deletes what is
// still linked behind it, so the tests unlink first whatever must survive or lives on the stack.
// RecDriver serves as the back end and records the calls that reach it.
TEST(UdxRootDevice, ChainEndAnswers) {
  UdxDevice root;
  RECT r{0, 10, 10, 0};
  POINT p[2] = {{0, 0}, {1, 1}};
  BYTE t[2] = {0, 0x40};
  EXPECT_EQ(1, root.QueryCapability(UDX_CAP_FILL, nullptr));
  EXPECT_EQ(1, root.IsValid());
  EXPECT_EQ(1, root.ExpandsProcedures());
  EXPECT_EQ(1, root.IsVisible(&r));
  EXPECT_EQ(&root, root.GetBackEnd());
  EXPECT_EQ(0, root.GetDeviceType());
  EXPECT_EQ(0, root.GetObjectCount());
  EXPECT_EQ(202, root.DrawPath(nullptr, 2, p, t, &r, nullptr));
  EXPECT_EQ(nullptr, root.FindTintFilter());
  EXPECT_EQ(nullptr, root.FindTransformFilter());
  EXPECT_EQ(nullptr, root.CloneOnto(&root));
}

// Structural operations answer 0 at the chain end; drawing ones 202.
TEST(UdxRootDevice, StructuralZeroDrawingNoDevice) {
  UdxDevice root;
  int32_t cell = 0, index = 0;
  // The calls run once, in order, while the array is being initialised; the loop below only
  // compares the stored answers and names the operation that differs.
  struct Case {
    const char* name;
    int32_t got;
    int32_t want;
  } cases[] = {
      {"BeginPage", root.BeginPage(), 0},
      {"EndPage", root.EndPage(), 0},
      {"BeginLayer", root.BeginLayer(nullptr), 0},
      {"EndLayer", root.EndLayer(), 0},
      {"BeginGroup", root.BeginGroup(), 0},
      {"EndGroup", root.EndGroup(), 0},
      {"Comment", root.Comment("x", 1), 0},
      {"SetThumbnail", root.SetThumbnail("x", 1), 0},
      {"BeginSource", root.BeginSource(5, &index), 0},
      {"EndSource", root.EndSource(0), 0},
      {"BeginTextStream", root.BeginTextStream(1), 0},
      {"EndTextStream", root.EndTextStream(), 0},
      {"TextFrame", root.TextFrame(nullptr, 0, 0, nullptr), 0},
      {"BeginParagraph", root.BeginParagraph(nullptr), 0},
      {"EndParagraph", root.EndParagraph(), 0},
      {"CharInfo", root.CharInfo(nullptr), 0},
      {"Characters", root.Characters(0, nullptr, nullptr), 0},
      {"BeginTextObject", root.BeginTextObject(&cell), 0},
      {"EndTextObject", root.EndTextObject(), 0},
      {"DrawString", root.DrawString(nullptr, 0, 0, 0, 0, nullptr, nullptr, "ab", 2, nullptr), 0},
      {"BeginTextGroup", root.BeginTextGroup(nullptr, nullptr, nullptr), 202},
      {"SetCharStyle", root.SetCharStyle(nullptr, 0, 0, 0, 0), 202},
      {"DrawChars", root.DrawChars(0, nullptr, nullptr), 202},
      {"AddClipRegion", root.AddClipRegion(nullptr, 0, 1), 202},
      {"PushTint", root.PushTint(nullptr), 202},
      {"PopTint", root.PopTint(), 202},
      {"PopMappingMode", root.PopMappingMode(), 202},
      {"DrawEmbedded", root.DrawEmbedded(nullptr), 202},
      {"AddGlobalTransform", root.AddGlobalTransform(nullptr), 202},
      {"GetClipLevel", root.GetClipLevel(), 0},
      {"IsClipped", root.IsClipped(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, c.got) << c.name;
}

// A pass-through root in front of a driver forwards everything except
// DrawString, which only drivers decompose.
TEST(UdxRootDevice, ForwardsButNotDrawString) {
  UdxDevice pass;
  RecDriver* driver = new RecDriver();
  pass.SetNext(driver);
  POINT pos[2] = {{0, 0}, {10, 0}};
  EXPECT_EQ(0, pass.DrawString(nullptr, 1, 0, 100, 0, nullptr, pos, "AB", -1, nullptr));
  // DrawString answered 0 although nothing was drawn, so the empty log is the real proof that it
  // was not forwarded.
  EXPECT_TRUE(driver->log.empty());
  // The root alone answers 1 here, so getting 0 shows that the answer came from the driver.
  driver->caps[UDX_CAP_FILL] = 0;
  EXPECT_EQ(0, pass.QueryCapability(UDX_CAP_FILL, nullptr));
  EXPECT_EQ(driver, pass.GetBackEnd());
  EXPECT_EQ(0, pass.BeginPage());
  EXPECT_EQ((std::vector<std::string>{"BeginPage"}), driver->log);
  // The driver answers the unit conversions.
  POINT in{2540, -5080}, out{};
  pass.ToDevice(1, &in, &out);
  EXPECT_EQ(1, out.x);
  EXPECT_EQ(-2, out.y);
}

TEST(UdxRootDevice, DestroyingMidChainFilterDestroysBackEnd) {
  // The counter is static and shared between tests, so it is reset before each count.
  RecDriver::destroyed = 0;
  UdxFilter* front = new UdxFilter(nullptr, nullptr);
  UdxFilter* middle = new UdxFilter(nullptr, new RecDriver());
  front->SetNext(middle);
  delete middle;  // not unlinked: takes the back end with it
  EXPECT_EQ(1, RecDriver::destroyed);
  // The front still points at the deleted middle filter; without clearing the link, deleting the
  // front would delete it a second time.
  front->SetNext(nullptr);
  delete front;

  // Unlinked first, the back end survives.
  RecDriver::destroyed = 0;
  UdxFilter* filter = new UdxFilter(nullptr, new RecDriver());
  // Returns the detached device, which the caller now has to delete.
  UdxDevice* back = filter->RemoveNext();
  delete filter;
  EXPECT_EQ(0, RecDriver::destroyed);
  delete back;
  EXPECT_EQ(1, RecDriver::destroyed);
}

TEST(UdxRootDevice, InsertRemoveFindPrevious) {
  UdxDeviceHandle handle;  // empty chain, owner of itself
  RecDriver* driver = new RecDriver(&handle);
  handle.SetNext(driver);
  UdxFilter* a = new UdxFilter();
  UdxFilter* b = new UdxFilter();
  handle.InsertAfter(a);
  // Each insertion goes directly behind the handle, so b ends up in front of a.
  handle.InsertAfter(b);  // newest first
  EXPECT_EQ((std::vector<UdxDevice*>{&handle, b, a, driver}), ChainOf(&handle));
  // Filter a was built without an owner and got the handle as its owner on insertion.
  EXPECT_EQ(&handle, a->Owner());
  EXPECT_EQ(&handle, b->FindPrevious());
  EXPECT_EQ(b, a->FindPrevious());
  EXPECT_EQ(a, driver->FindPrevious());
  EXPECT_EQ(driver, b->FindLast());

  // A device of the same owner that is not in its chain has no predecessor.
  UdxFilter outside(&handle, nullptr);
  EXPECT_EQ(nullptr, outside.FindPrevious());
  UdxFilter ownerless;
  EXPECT_EQ(nullptr, ownerless.FindPrevious());

  UdxDevice* removed = b->RemoveNext();
  EXPECT_EQ(a, removed);
  // The removed filter lets go of its own next device too, so deleting it below leaves the driver
  // in place.
  EXPECT_EQ(nullptr, removed->Next());
  EXPECT_EQ((std::vector<UdxDevice*>{&handle, b, driver}), ChainOf(&handle));
  delete removed;
  // At the end of the chain there is nothing to remove, and the answer is null.
  EXPECT_EQ(nullptr, driver->RemoveNext());
}

// A clone keeps the devices that copy themselves: a new handle in front of
// the target.
TEST(UdxRootDevice, CloneOfChainIsHandleOnTarget) {
  UdxDeviceHandle handle;
  RecDriver* driver = new RecDriver(&handle);
  handle.SetNext(driver);
  handle.InsertAfter(new UdxFilter());
  handle.InsertAfter(new UdxFilter());
  RecDriver target;
  UdxDevice* clone = handle.CloneOnto(&target);
  ASSERT_NE(nullptr, clone);
  ASSERT_NE(nullptr, dynamic_cast<UdxDeviceHandle*>(clone));
  // The two filters leave no copy and the driver gives way to the target, so the new handle points
  // straight at it.
  EXPECT_EQ(&target, clone->Next());
  EXPECT_EQ(0, clone->GetObjectCount());
  // The target is a local object and must be unlinked before the clone is deleted.
  clone->SetNext(nullptr);
  delete clone;

  // A pass-through root copies itself in front of what its next gives.
  UdxDevice pass;
  pass.SetNext(new RecDriver());
  UdxDevice* copy = pass.CloneOnto(&target);
  ASSERT_NE(nullptr, copy);
  // The copy of a bare root belongs to no chain owner, unlike a device inserted behind a handle.
  EXPECT_EQ(nullptr, copy->Owner());
  EXPECT_EQ(&target, copy->Next());
  copy->SetNext(nullptr);
  delete copy;
}

TEST(UdxRootDevice, ProcedurePlayerReachesRenderNested) {
  RecDriver driver;
  UdxProcedurePlayer player{};
  UdxProcedureProc keep = [](void*, uintptr_t, void*) -> int32_t { return 3; };
  player.fourth = keep;
  player.contents = keep;
  // Initialising clears the two content procedures, leaves fourth as the caller set it, and stores
  // the driver as context.
  EXPECT_EQ(1, driver.InitProcedurePlayer(&player));
  EXPECT_EQ(nullptr, player.contents);
  EXPECT_EQ(nullptr, player.fillContents);
  EXPECT_EQ(keep, player.fourth);
  EXPECT_EQ(&driver, player.context);
  // The context must be passed back, because the plain function pointer has no other way to find
  // its driver. The 42 reaches RenderNested, whose 7 comes back unchanged.
  EXPECT_EQ(7, player.renderNested(nullptr, 42, player.context));
  EXPECT_EQ((std::vector<std::string>{"RenderNested 42"}), driver.log);
}

}  // namespace
