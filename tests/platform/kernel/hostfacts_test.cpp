#include "platform/kernel/hostfacts.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>
#include <iterator>

namespace {

TEST(HostFacts, OsReleaseNamesTheDistribution) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      // No pretty name: the name and the version.
      {"NAME=Fedora\nVERSION=\"39 (Workstation)\"\n", "Fedora 39 (Workstation)"},
      {"# comment\nNAME='Alpine Linux'\n", "Alpine Linux"},
      // Escapes inside double quotes are taken.
      {"PRETTY_NAME=\"The \\\"Quoted\\\" OS\"\n", "The \"Quoted\" OS"},
      {"PRETTY_NAME=\"\"\nNAME=Plain\n", "Plain"},
      {"", ""},
      {"garbage without equals\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PlatParseOsRelease(c.text), c.name) << c.text;
}

TEST(HostFacts, CpuInfoGivesTheFirstModel) {
  EXPECT_EQ(PlatParseCpuModel("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
                              "processor\t: 1\nmodel name\t: Other\n"),
            "Intel(R) Xeon(R) CPU @ 2.20GHz");
  EXPECT_EQ(PlatParseCpuModel("Processor\t: ARMv7 Processor rev 4 (v7l)\n"), "ARMv7 Processor rev 4 (v7l)");
  EXPECT_EQ(PlatParseCpuModel("processor : 0\nmodel name :   \n"), "");
}

TEST(HostFacts, MountsKeepTheFileSystemsThatHoldFiles) {
  const std::string table =
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n"
      "overlay / overlay rw 0 0\n"
      "short line\n";
  std::vector<HostMount> m = PlatParseMounts(table);
  ASSERT_EQ(m.size(), 4u);
  // The root first (the last mount over it wins), then by point.
  EXPECT_EQ(m[0].point, "/");
  EXPECT_EQ(m[0].type, "overlay");
  EXPECT_EQ(m[1].point, "/home");
  EXPECT_EQ(m[2].point, "/media/My Disk");
  EXPECT_EQ(m[2].type, "vfat");
  EXPECT_EQ(m[3].point, "/tmp");
}

TEST(HostFacts, MemAvailableInBytes) {
  EXPECT_EQ(PlatParseMemAvailable("MemTotal:  1000 kB\nMemFree:  10 kB\nMemAvailable:     2048 kB\n"), 2048u * 1024u);
  EXPECT_EQ(PlatParseMemAvailable("MemTotal: 1000 kB\n"), 0u);
}

// This machine's facts are read: the root file system with its sizes, the
// kernel as uname says, memory.
TEST(HostFacts, ThisMachine) {
  HostFacts f = PlatReadHostFacts();
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(f.kernel, std::string(u.sysname) + " " + u.release);
  EXPECT_EQ(f.machine, u.machine);
  EXPECT_GE(f.processors, 1u);
  EXPECT_GT(f.totalMemory, 0u);
  EXPECT_LE(f.availableMemory, f.totalMemory);
  ASSERT_FALSE(f.mounts.empty());
  EXPECT_EQ(f.mounts[0].point, "/");
  EXPECT_GT(f.mounts[0].totalBytes, 0u);
  EXPECT_LE(f.mounts[0].freeBytes, f.mounts[0].totalBytes);
  std::ifstream release("/etc/os-release");
  if (release) {
    std::string text((std::istreambuf_iterator<char>(release)), std::istreambuf_iterator<char>());
    EXPECT_EQ(f.distribution, PlatParseOsRelease(text));
    EXPECT_FALSE(f.distribution.empty());
  }
}

}  // namespace
