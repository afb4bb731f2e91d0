// Writer statistics: when switched on (the environment variable
// "ZORADEVORUZAR" or the writer options' flag), every instruction and style
// the writer writes is counted, an indented trace of the instructions is
// kept in "budi.txt" and a report is written to "budi.log" when the writer
// ends.  Both files go into the user's private temporary folder and are
// created new each time (an existing file or link there is removed first,
// never followed).  The writer's results never depend on them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class BmxTableSet;
struct UdxStyle;

// Instruction names by code, "Unknown" for other codes.
const char* BudiInstructionName(int32_t code);

class BudiStatistics {
 public:
  explicit BudiStatistics(BmxTableSet* tables);
  ~BudiStatistics();
  BudiStatistics(const BudiStatistics&) = delete;
  BudiStatistics& operator=(const BudiStatistics&) = delete;

  // False when the report file could not be made: nothing is counted then.
  bool Active() const { return report_ != nullptr; }
  void CountInstruction(int32_t code);
  void CountStyle(const UdxStyle* style);
  void SetClamped(int32_t count) { clamped_ = count; }
  // Writes the report and closes both files.
  void Close();
  int32_t InstructionCount(int32_t code) const;

  // The files' folder and names.
  static std::string TracePath();
  static std::string ReportPath();

 private:
  void TraceInstruction(int32_t code);
  void WriteReport();

  FILE* trace_ = nullptr;
  FILE* report_ = nullptr;
  int32_t counters_[47] = {};
  int32_t fills_[12] = {};
  int32_t noOutline_ = 0, solid_ = 0, dotDash_ = 0, behind_ = 0, scaled_ = 0, anyOutline_ = 0, outlines_ = 0;
  int32_t lenses_ = 0, canvases_ = 0, fillsAll_ = 0, containers_ = 0;
  int32_t clamped_ = 0;
  double start_ = 0;
  BmxTableSet* tables_;
  int32_t structural_ = 0, clips_ = 0, mappings_ = 0, transforms_ = 0, tints_ = 0;
};

// Seconds of the clock, with milliseconds.
double BudiClockSeconds();
