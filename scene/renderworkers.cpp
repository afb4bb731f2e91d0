#include "scene/renderworkers.h"

#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/user/presenter.h"
#include "scene/eventloop.h"

namespace {

constexpr int32_t kMaxWorkers = 8;
constexpr int kSlotsPerWorker = 2;
constexpr int kPollMs = 20;
constexpr size_t kPage = 4096;

// What a worker sends for each frame it drew (or failed to draw): the
// frame, its status and the slot that holds it.
struct FrameNote {
  int32_t index;
  int32_t status;
  int32_t slot;
};

// The words the workers and the program share, in the mapping's first
// page, read and written only through the atomic builtins.  A worker with
// a slot of its own free takes the next frame from `claim`, so the frames
// claimed and not given back, at most one a slot and given back in order,
// each have a place i % slots of `drawer` of their own, which says who draws it
// (index x 16 + worker): a worker that ends in the middle of a frame is
// known as its drawer.
struct Shared {
  int32_t claim;
  int64_t drawer[kMaxWorkers * kSlotsPerWorker];
};
static_assert(sizeof(Shared) <= kPage, "the shared words fit their page");

struct Worker {
  pid_t pid = -1;
  int fd = -1;         // the program's end of the worker's socket pair
  bool ended = false;  // its socket was read to its end
};

// A note read and not yet taken, with the worker it came from.
struct Arrived {
  FrameNote note{-1, 0, -1};
  int32_t worker = -1;
};

struct Pool {
  bool running = false;
  int32_t workers = 0;
  int32_t slots = 0;
  int32_t frames = 0;
  int32_t next = 0;
  size_t bytes = 0;
  size_t slotBytes = 0;
  uint8_t* map = nullptr;  // the words' page, then the slots
  size_t mapBytes = 0;
  std::vector<Worker> list;
  std::vector<Arrived> notes;  // by frame % slots
  // The frame taken last, whose slot the caller holds: its worker and slot.
  int32_t heldWorker = -1;
  int32_t heldSlot = -1;
};

Pool gPool;
bool gInWorker = false;

// A frame handed on to the writer thread: its rows, how to write them, and
// the slot to give back to its worker (through the worker's socket).
struct Handed {
  const uint8_t* rows;
  size_t bytes;
  int32_t index;
  MovRowsWriteProc write;
  void* context;
  int fd;
  uint8_t slot;
};

// The writer thread, which writes the frames handed on in the order they
// came, while the program's thread shows the next ones.  Everything but
// `thread` is shared with it and read and written under `lock`; `thread`
// is the program's thread's alone.  The thread runs from the first frame
// handed on to the pool's stop, so it never runs while workers are forked.
struct Writer {
  std::mutex lock;
  std::condition_variable work;  // a frame handed on, or the end
  std::condition_variable idle;  // every frame handed on is written
  std::deque<Handed> queue;
  bool writing = false;  // a frame taken from the queue is being written
  bool end = false;
  int32_t failedStatus = 0;  // the first failed write, from then on no frame is written
  int32_t failedIndex = -1;
  bool reported = false;
  std::thread thread;
};
// Never destroyed: a program that exits in the middle of a movie ends the
// thread with it (a joinable thread's destructor would abort it).
Writer& gWriter = *new Writer;

Shared* Words() { return reinterpret_cast<Shared*>(gPool.map); }

uint8_t* SlotAt(int32_t slot) { return gPool.map + kPage + (size_t)slot * gPool.slotBytes; }

int64_t Drawer(int32_t index, int32_t worker) { return (int64_t)index * 16 + worker; }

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

// The worker's life: while one of its two slots is free, the next frame
// nobody took yet, again and again, so that a worker slowed by its frames
// or by a busy CPU draws fewer of them and no frame waits for it while
// others are free.  A slot is written again only after the parent gave it
// back (its number, one byte, at the parent's next take); each worker
// keeps to its own two slots, whose pages it then maps only once.  It
// ends with _exit: nothing of the parent's (the display connection, open
// files, exit handlers) is closed or flushed from here.
[[noreturn]] void RunWorker(int32_t k, int fd, MovWorkerFrameProc draw, void* context) {
  gInWorker = true;
  // No window of this process reaches a display, and no message pump runs
  // (the messages queued at the fork are the parent's to handle).
  UserSetPresenter(nullptr);
  AppSetRunning(0);
  Shared* words = Words();
  int32_t free[kSlotsPerWorker];
  int32_t frees = 0;
  for (int32_t s = 0; s < kSlotsPerWorker; ++s) free[frees++] = k * kSlotsPerWorker + s;
  for (;;) {
    if (frees == 0) {
      uint8_t given = 0;
      if (!ReceiveAll(fd, &given, 1) || given / kSlotsPerWorker != k) _exit(0);
      free[frees++] = given;
    }
    const int32_t i = __atomic_fetch_add(&words->claim, 1, __ATOMIC_ACQ_REL);
    if (i >= gPool.frames) break;
    const int32_t slot = free[--frees];
    __atomic_store_n(&words->drawer[i % gPool.slots], Drawer(i, k), __ATOMIC_RELEASE);
    FrameNote note{i, draw(i, SlotAt(slot), gPool.bytes, context), slot};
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

// Reads one note of worker k into its frame's place; false when the note
// is for no frame in flight or names another worker's slot (the worker's
// end is marked, not a fault).
bool ReadNote(int32_t k) {
  Worker& w = gPool.list[(size_t)k];
  FrameNote note{};
  if (!ReceiveAll(w.fd, &note, sizeof note)) {
    w.ended = true;
    return true;
  }
  if (note.index < gPool.next || note.index >= gPool.next + gPool.slots) return false;
  if (note.slot / kSlotsPerWorker != k || note.slot < 0) return false;
  gPool.notes[(size_t)(note.index % gPool.slots)] = Arrived{note, k};
  return true;
}

// Whether frame `index` can no longer come: the worker drawing it ended
// without its note, or every worker ended.
bool FrameLost(int32_t index) {
  const int64_t drawer = __atomic_load_n(&Words()->drawer[index % gPool.slots], __ATOMIC_ACQUIRE);
  if (drawer >= 0 && drawer / 16 == index && gPool.list[(size_t)(drawer % 16)].ended) return true;
  for (const Worker& w : gPool.list)
    if (!w.ended) return false;
  return true;
}

// The writer thread's life: each frame handed on written (none after a
// failure) and its slot given back, until the end, after the last frame.
void WriteHandedFrames() {
  std::unique_lock<std::mutex> hold(gWriter.lock);
  for (;;) {
    gWriter.work.wait(hold, [] { return gWriter.end || !gWriter.queue.empty(); });
    if (gWriter.queue.empty()) return;
    const Handed h = gWriter.queue.front();
    gWriter.queue.pop_front();
    gWriter.writing = true;
    const bool failed = gWriter.failedStatus != 0;
    hold.unlock();
    const int32_t r = failed ? 0 : h.write(h.rows, h.bytes, h.context);
    // The worker may draw into the slot again (a worker that ended is not
    // told: the send fails).
    SendAll(h.fd, &h.slot, 1);
    hold.lock();
    gWriter.writing = false;
    if (r != 0 && gWriter.failedStatus == 0) {
      gWriter.failedStatus = r;
      gWriter.failedIndex = h.index;
    }
    if (gWriter.queue.empty()) gWriter.idle.notify_all();
  }
}

// Ends the writer thread once every frame handed on is written.
void EndWriter() {
  if (!gWriter.thread.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(gWriter.lock);
    gWriter.end = true;
  }
  gWriter.work.notify_one();
  gWriter.thread.join();
  gWriter.end = false;
}

// The thread that gives a stopped pool's shared memory back (FreeShared).
// It is joined before the next pool maps its memory and forks its workers,
// and at the program's end (the destructor of this object), so it neither
// outlives the program nor runs while workers are forked.  The program's
// thread alone touches it.
struct Unmapper {
  std::thread thread;
  void Join() {
    if (thread.joinable()) thread.join();
  }
  ~Unmapper() { Join(); }
};
Unmapper gUnmapper;

// Gives the shared memory back.  Nothing of the program's refers to it any
// more, and no worker maps it (they were reaped), so its pages are freed
// on a thread of its own: for eight workers' 640 x 480 frames that takes
// some 12 ms, which would hold up the end of every movie.  The thread makes
// no call but the unmapping.
void FreeShared(void* map, size_t bytes) {
  gUnmapper.Join();
  try {
    gUnmapper.thread = std::thread([map, bytes] { munmap(map, bytes); });
  } catch (...) {
    munmap(map, bytes);
  }
}

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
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
  // The last pool's memory is given back before this one's is taken.
  gUnmapper.Join();
  {
    // No writer thread runs (the last stop ended it): its failure goes.
    std::lock_guard<std::mutex> hold(gWriter.lock);
    gWriter.failedStatus = 0;
    gWriter.failedIndex = -1;
    gWriter.reported = false;
  }
  const int32_t slots = workers * kSlotsPerWorker;
  const size_t slotBytes = (bytes + kPage - 1) / kPage * kPage;
  if (slotBytes < bytes || slotBytes > (SIZE_MAX - kPage) / (size_t)slots) return false;
  const size_t total = kPage + slotBytes * (size_t)slots;
  void* map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return false;

  gPool = Pool{};
  gPool.workers = workers;
  gPool.slots = slots;
  gPool.frames = frames;
  gPool.bytes = bytes;
  gPool.slotBytes = slotBytes;
  gPool.map = static_cast<uint8_t*>(map);
  gPool.mapBytes = total;
  gPool.list.resize((size_t)workers);
  gPool.notes.assign((size_t)slots, Arrived{});
  // The claim starts at 0 (a fresh mapping); no frame has a drawer yet.
  for (int32_t s = 0; s < slots; ++s) Words()->drawer[s] = -1;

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
  if (gPool.running && gPool.heldWorker >= 0) {
    // The frame taken last is done with: its slot goes back to its worker.
    const uint8_t slot = (uint8_t)gPool.heldSlot;
    SendAll(gPool.list[(size_t)gPool.heldWorker].fd, &slot, 1);
    gPool.heldWorker = gPool.heldSlot = -1;
  }
  if (!gPool.running || gPool.next >= gPool.frames || !frame) {
    MovStopFrameWorkers();
    return kMovWorkerGone;
  }
  const int32_t index = gPool.next;
  Arrived& got = gPool.notes[(size_t)(index % gPool.slots)];
  std::vector<pollfd> fds;
  std::vector<int32_t> of;
  int64_t checkAt = NowMs() + kPollMs;
  while (got.note.index != index) {
    if (FrameLost(index)) {
      MovStopFrameWorkers();
      return kMovWorkerGone;
    }
    fds.clear();
    of.clear();
    for (int32_t k = 0; k < gPool.workers; ++k) {
      if (gPool.list[(size_t)k].ended) continue;
      fds.push_back(pollfd{gPool.list[(size_t)k].fd, POLLIN, 0});
      of.push_back(k);
    }
    const int64_t now = NowMs();
    const int r = ::poll(fds.data(), (nfds_t)fds.size(), now < checkAt ? (int)(checkAt - now) : 0);
    if (r < 0 && errno != EINTR) break;
    for (size_t f = 0; r > 0 && f < fds.size(); ++f) {
      if (!(fds[f].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (!ReadNote(of[f])) {
        // A note for no frame in flight: the workers are out of step.
        MovStopFrameWorkers();
        return kMovWorkerGone;
      }
    }
    if (got.note.index != index && NowMs() >= checkAt) {
      // The Esc check and the idle work of the loop go on about every
      // 20 ms, as they do inside a drawing of the program's own.
      const int32_t s = poll ? poll() : 0;
      if (s) {
        if (status) *status = s;
        return kMovWorkerStopped;
      }
      // The check's idle work may have stopped the workers.
      if (!gPool.running) return kMovWorkerGone;
      checkAt = NowMs() + kPollMs;
    }
  }
  if (got.note.index != index) {
    MovStopFrameWorkers();
    return kMovWorkerGone;
  }
  if (status) *status = got.note.status;
  if (got.note.status == 0) *frame = SlotAt(got.note.slot);
  gPool.heldWorker = got.worker;
  gPool.heldSlot = got.note.slot;
  got = Arrived{};
  ++gPool.next;
  return kMovWorkerFrame;
}

bool MovHandOnTakenFrame(const uint8_t* rows, size_t bytes, MovRowsWriteProc write, void* context) {
  if (!gPool.running || gPool.heldWorker < 0 || !rows || !write) return false;
  // The rows lie within the frame's bytes in its slot.
  const uintptr_t at = reinterpret_cast<uintptr_t>(rows), slot = reinterpret_cast<uintptr_t>(SlotAt(gPool.heldSlot));
  if (at < slot || at - slot > gPool.bytes || bytes > gPool.bytes - (at - slot)) return false;
  if (!gWriter.thread.joinable()) {
    try {
      gWriter.thread = std::thread(WriteHandedFrames);
    } catch (...) {
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> hold(gWriter.lock);
    gWriter.queue.push_back(Handed{rows, bytes, gPool.next - 1, write, context,
                                   gPool.list[(size_t)gPool.heldWorker].fd, (uint8_t)gPool.heldSlot});
  }
  gWriter.work.notify_one();
  gPool.heldWorker = gPool.heldSlot = -1;
  return true;
}

int32_t MovHandedFrameFailure(bool wait, int32_t* index) {
  std::unique_lock<std::mutex> hold(gWriter.lock);
  if (wait) gWriter.idle.wait(hold, [] { return gWriter.queue.empty() && !gWriter.writing; });
  if (gWriter.failedStatus == 0 || gWriter.reported) return 0;
  gWriter.reported = true;
  if (index) *index = gWriter.failedIndex;
  return gWriter.failedStatus;
}

void MovStopFrameWorkers() {
  // The frames handed on are written first: they are the movie's, and
  // their rows are in the shared memory.
  EndWriter();
  if (!gPool.running && !gPool.map) return;
  // Every worker is told first and reaped after, so that they give their
  // memory back side by side.
  for (Worker& w : gPool.list)
    if (w.pid > 0) kill(w.pid, SIGKILL);
  for (Worker& w : gPool.list) EndWorker(&w);
  if (gPool.map) FreeShared(gPool.map, gPool.mapBytes);
  gPool = Pool{};
}
