#include "scene/renderworkers.h"

#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/user/presenter.h"
#include "scene/eventloop.h"

namespace {

constexpr int32_t kMaxWorkers = 8;
constexpr int kSlotsPerWorker = 2;
constexpr int kPollMs = 20;

// What a worker sends for each frame it drew (or failed to draw).
struct FrameNote {
  int32_t index;
  int32_t status;
};

struct Worker {
  pid_t pid = -1;
  int fd = -1;  // the parent's end of the worker's socket pair
};

struct Pool {
  bool running = false;
  int32_t workers = 0;
  int32_t frames = 0;
  int32_t next = 0;
  size_t bytes = 0;
  size_t slotBytes = 0;
  uint8_t* shared = nullptr;
  size_t sharedBytes = 0;
  std::vector<Worker> list;
  int32_t held = -1;  // the worker whose slot the caller holds (the frame taken last)
};

Pool gPool;
bool gInWorker = false;

uint8_t* Slot(int32_t index) {
  const int32_t worker = index % gPool.workers;
  const int32_t turn = (index / gPool.workers) % kSlotsPerWorker;
  return gPool.shared + ((size_t)worker * kSlotsPerWorker + (size_t)turn) * gPool.slotBytes;
}

bool SendAll(int fd, const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n) {
    ssize_t w = send(fd, c, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    c += w;
    n -= (size_t)w;
  }
  return true;
}

// Reads exactly n bytes; false at the end of the stream or on an error.
bool ReceiveAll(int fd, void* p, size_t n) {
  char* c = static_cast<char*>(p);
  while (n) {
    ssize_t r = recv(fd, c, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    c += r;
    n -= (size_t)r;
  }
  return true;
}

// The worker's life: frames k, k + n, ... each into one of its two slots,
// a slot written again only after the parent gave it back (one byte per
// frame taken).  It ends with _exit: nothing of the parent's (the display
// connection, open files, exit handlers) is closed or flushed from here.
[[noreturn]] void RunWorker(int32_t k, int fd, MovWorkerFrameProc draw, void* context) {
  gInWorker = true;
  // No window of this process reaches a display, and no message pump runs
  // (the messages queued at the fork are the parent's to handle).
  UserSetPresenter(nullptr);
  AppSetRunning(0);
  int credits = kSlotsPerWorker;
  for (int32_t i = k; i < gPool.frames; i += gPool.workers) {
    if (credits == 0) {
      char token;
      if (!ReceiveAll(fd, &token, 1)) _exit(0);
      ++credits;
    }
    FrameNote note{i, draw(i, Slot(i), gPool.bytes, context)};
    --credits;
    if (!SendAll(fd, &note, sizeof note)) _exit(0);
    // A failed frame ends the loop in the parent: nothing after it counts.
    if (note.status != 0) break;
  }
  // Nothing more to draw: the worker ends at once, so that its memory is
  // given back while the parent still takes frames (its notes stay in the
  // socket and its frames in the shared memory until the parent's stop).
  _exit(0);
}

// Reaps a worker (killed before).
void EndWorker(Worker* w) {
  if (w->pid > 0) {
    while (waitpid(w->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (w->fd >= 0) close(w->fd);
  w->pid = -1;
  w->fd = -1;
}

}  // namespace

bool MovRenderWorkerCountForced() {
  const char* forced = std::getenv("KINRA_RENDER_WORKERS");
  if (!forced) return false;
  char* end = nullptr;
  std::strtol(forced, &end, 10);
  return end != forced && *end == 0;
}

int32_t MovRenderWorkerCount() {
  if (const char* forced = std::getenv("KINRA_RENDER_WORKERS")) {
    char* end = nullptr;
    long n = std::strtol(forced, &end, 10);
    if (end != forced && *end == 0) return n < 1 ? 1 : (n > kMaxWorkers ? kMaxWorkers : (int32_t)n);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int n = CPU_COUNT(&set);
  return n < 1 ? 1 : (n > kMaxWorkers ? kMaxWorkers : n);
}

bool MovInFrameWorker() { return gInWorker; }
bool MovFrameWorkersRunning() { return gPool.running; }
int32_t MovNextWorkerFrame() { return gPool.next; }

bool MovStartFrameWorkers(int32_t workers, int32_t frames, size_t bytes, MovWorkerFrameProc draw, void* context) {
  if (gPool.running || gInWorker || workers < 2 || frames < 1 || bytes == 0 || !draw) return false;
  if (workers > kMaxWorkers) workers = kMaxWorkers;
  if (workers > frames) workers = frames;
  if (workers < 2) return false;
  const size_t page = 4096;
  const size_t slotBytes = (bytes + page - 1) / page * page;
  const size_t total = slotBytes * (size_t)workers * kSlotsPerWorker;
  if (slotBytes / page * page != slotBytes || total / slotBytes != (size_t)workers * kSlotsPerWorker) return false;
  void* shared = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return false;

  gPool = Pool{};
  gPool.workers = workers;
  gPool.frames = frames;
  gPool.bytes = bytes;
  gPool.slotBytes = slotBytes;
  gPool.shared = static_cast<uint8_t*>(shared);
  gPool.sharedBytes = total;
  gPool.list.resize((size_t)workers);

  // Every socket pair first, so that each worker can close the others'.
  std::vector<int> childEnds((size_t)workers, -1);
  bool ok = true;
  for (int32_t k = 0; k < workers && ok; ++k) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      ok = false;
      break;
    }
    gPool.list[(size_t)k].fd = pair[0];
    childEnds[(size_t)k] = pair[1];
  }
  const pid_t parent = getpid();
  for (int32_t k = 0; k < workers && ok; ++k) {
    pid_t pid = fork();
    if (pid < 0) {
      ok = false;
      break;
    }
    if (pid == 0) {
      // A worker never outlives the program.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      for (int32_t j = 0; j < workers; ++j) {
        if (gPool.list[(size_t)j].fd >= 0) close(gPool.list[(size_t)j].fd);
        if (j != k && childEnds[(size_t)j] >= 0) close(childEnds[(size_t)j]);
      }
      RunWorker(k, childEnds[(size_t)k], draw, context);
    }
    gPool.list[(size_t)k].pid = pid;
  }
  for (int fd : childEnds)
    if (fd >= 0) close(fd);
  gPool.running = true;
  if (!ok) {
    MovStopFrameWorkers();
    return false;
  }
  return true;
}

MovWorkerTake MovTakeWorkerFrame(const uint8_t** frame, int32_t (*poll)(), int32_t* status) {
  if (status) *status = 0;
  if (frame) *frame = nullptr;
  if (gPool.running && gPool.held >= 0) {
    // The frame taken last is done with: its slot is free again.
    char token = 1;
    SendAll(gPool.list[(size_t)gPool.held].fd, &token, 1);
    gPool.held = -1;
  }
  if (!gPool.running || gPool.next >= gPool.frames || !frame) {
    MovStopFrameWorkers();
    return kMovWorkerGone;
  }
  const int32_t index = gPool.next;
  Worker& w = gPool.list[(size_t)(index % gPool.workers)];
  for (;;) {
    pollfd p{w.fd, POLLIN, 0};
    int r = ::poll(&p, 1, kPollMs);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r == 0) {
      // Nothing yet: the Esc check and the idle work of the loop go on as
      // they do inside a drawing of the program's own.
      const int32_t s = poll ? poll() : 0;
      if (s) {
        if (status) *status = s;
        return kMovWorkerStopped;
      }
      continue;
    }
    FrameNote note{};
    if (!ReceiveAll(w.fd, &note, sizeof note) || note.index != index) break;
    if (status) *status = note.status;
    if (note.status == 0) *frame = Slot(index);
    ++gPool.next;
    gPool.held = index % gPool.workers;
    return kMovWorkerFrame;
  }
  MovStopFrameWorkers();
  return kMovWorkerGone;
}

void MovStopFrameWorkers() {
  if (!gPool.running && !gPool.shared) return;
  // Every worker is told first and reaped after, so that they give their
  // memory back side by side.
  for (Worker& w : gPool.list)
    if (w.pid > 0) kill(w.pid, SIGKILL);
  for (Worker& w : gPool.list) EndWorker(&w);
  if (gPool.shared) munmap(gPool.shared, gPool.sharedBytes);
  gPool = Pool{};
}
