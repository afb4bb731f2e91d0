/*
 * Checks the readers that turn Linux system text into host facts. Each parser takes the text as a
 * string, so fixed samples can pin the distribution name, processor model, mount table, available
 * memory and mapped libraries on whatever machine runs the tests. The live calls are then checked
 * loosely, against uname, the release file and relations that hold on a working host, since their
 * exact values differ between machines.
 */
#include "platform/kernel/hostfacts.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <algorithm>

#include <fstream>
#include <iterator>

namespace {

// The pretty name wins when it has text. An empty one counts as missing, so the fifth case falls
// through to NAME and gives "Plain". Without VERSION the name stands alone with no trailing blank,
// and text with no usable entry gives an empty string.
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
  // On this form of the table the model stands under "Processor", with no "model name" line at
  // all.
  EXPECT_EQ(PlatParseCpuModel("Processor\t: ARMv7 Processor rev 4 (v7l)\n"), "ARMv7 Processor rev 4 (v7l)");
  // A blank model comes back empty; the processor's index, 0, must not stand in for it.
  EXPECT_EQ(PlatParseCpuModel("processor : 0\nmodel name :   \n"), "");
}

TEST(HostFacts, MountsKeepTheFileSystemsThatHoldFiles) {
  // The root comes late and twice in this table, and /tmp before the media disk, so the result
  // shows both the sorting and the merging.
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
  // Eleven lines leave four mounts. The type alone does not decide: tmpfs is dropped at /run but
  // kept at /tmp.
  std::vector<HostMount> m = PlatParseMounts(table);
  ASSERT_EQ(m.size(), 4u);
  // The root first (the last mount over it wins), then by point.
  EXPECT_EQ(m[0].point, "/");
  EXPECT_EQ(m[0].type, "overlay");
  EXPECT_EQ(m[1].point, "/home");
  // The mount table writes a blank as the octal escape \040, because blanks separate its fields;
  // the point must come back decoded to be usable as a path.
  EXPECT_EQ(m[2].point, "/media/My Disk");
  EXPECT_EQ(m[2].type, "vfat");
  EXPECT_EQ(m[3].point, "/tmp");
}

TEST(HostFacts, MemAvailableInBytes) {
  // The table's kB are units of 1024 bytes, so 2048 kB gives 2097152.
  EXPECT_EQ(PlatParseMemAvailable("MemTotal:  1000 kB\nMemFree:  10 kB\nMemAvailable:     2048 kB\n"), 2048u * 1024u);
  // Without a MemAvailable line the answer is 0, not a guess from the total.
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
  // Stops the test here when the list is empty, as the lines below index its first entry.
  ASSERT_FALSE(f.mounts.empty());
  EXPECT_EQ(f.mounts[0].point, "/");
  EXPECT_GT(f.mounts[0].totalBytes, 0u);
  EXPECT_LE(f.mounts[0].freeBytes, f.mounts[0].totalBytes);
  std::ifstream release("/etc/os-release");
  // A host without this file skips the comparison instead of failing.
  if (release) {
    std::string text((std::istreambuf_iterator<char>(release)), std::istreambuf_iterator<char>());
    EXPECT_EQ(f.distribution, PlatParseOsRelease(text));
    EXPECT_FALSE(f.distribution.empty());
  }
}

}  // namespace

// The loaded libraries of a memory map: file-backed shared objects only,
// each once in map order; anonymous maps, the heap, other files and deleted
// files left out; a path with blanks kept whole.
TEST(HostFacts, MappedLibrariesAreTheSharedObjectsOfTheMap) {
  // libc is mapped twice, at offsets 0 and 0x1000, and must give one entry. A version after ".so"
  // still counts, as in libstdc++.so.6.0.30, while sonic.dat merely has "so" in its name.
  const std::string maps =
      "55d0c0a00000-55d0c0a01000 r--p 00000000 08:01 131 /opt/kinra/kinra3d\n"
      "7f00a0000000-7f00a0001000 r--p 00000000 08:01 200 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
      "7f00a0001000-7f00a0002000 r-xp 00001000 08:01 200 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
      "7f00a0100000-7f00a0101000 r--p 00000000 08:01 201 /usr/lib/x86_64-linux-gnu/libstdc++.so.6.0.30\n"
      "7f00a0200000-7f00a0201000 rw-p 00000000 00:00 0 \n"
      "7f00a0300000-7f00a0301000 rw-p 00000000 00:00 0 [heap]\n"
      "7f00a0400000-7f00a0401000 r--p 00000000 08:01 202 /usr/share/fonts/DejaVuSans.ttf\n"
      "7f00a0500000-7f00a0501000 r--p 00000000 08:01 203 /tmp/old/libgone.so (deleted)\n"
      "7f00a0600000-7f00a0601000 r--p 00000000 08:01 204 /opt/my tools/libx.so\n"
      "7f00a0700000-7f00a0701000 r--p 00000000 08:01 205 /opt/kinra/filters/png.flt\n"
      "7f00a0800000-7f00a0801000 r--p 00000000 08:01 206 /usr/lib/sonic.dat\n";
  EXPECT_EQ(PlatParseMappedLibraries(maps),
            (std::vector<std::string>{"/usr/lib/x86_64-linux-gnu/libc.so.6",
                                      "/usr/lib/x86_64-linux-gnu/libstdc++.so.6.0.30", "/opt/my tools/libx.so"}));
  const std::vector<std::string> loaded = PlatLoadedLibraries();
  // Looks for the file name alone, since the library's folder differs between systems.
  EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(),
                          [](const std::string& p) { return p.find("/libc.so.6") != std::string::npos; }));
}
