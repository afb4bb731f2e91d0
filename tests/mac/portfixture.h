// A 32-bit offscreen port cleared to white and made current for each test,
// with readers of its pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "mac/offscreen.h"
#include "mac/ports.h"
#include "mac/shapes.h"

class OffscreenPortTest : public ::testing::Test {
 protected:
  OffscreenPortTest(int width, int height) : width_(width), height_(height) {}
  void SetUp() override {
    RECT bounds = {0, 0, width_, height_};
    ASSERT_EQ(NewGWorld(&port_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetPort(port_);
    FillRect(&port_->portRect, &qd.white);
  }
  void TearDown() override {
    SetPort(nullptr);
    DisposeGWorld(port_);
  }
  // 0xRRGGBB of a pixel.
  uint32_t Pixel(int x, int y) {
    const uint8_t* px = reinterpret_cast<uint8_t*>((*port_->pixMap)->baseAddr) + y * TbPixMapRowBytes(port_->pixMap) +
                        x * 4;
    return (uint32_t)(px[2] << 16 | px[1] << 8 | px[0]);
  }
  // How many pixels of the port have the colour.
  int Count(uint32_t color) {
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) n += Pixel(x, y) == color;
    return n;
  }
  int width_;
  int height_;
  GWorldPtr port_ = nullptr;
};
