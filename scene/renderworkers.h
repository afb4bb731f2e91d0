// Frames of a movie drawn by worker processes.  Before the frame loop the
// render command forks workers; each owns a copy-on-write copy of the whole
// program state (scene, views, renderer) and draws frames of the loop
// exactly as the loop itself would, each taking the next frame no worker
// took yet, into a memory area shared with the parent (the pixels and the
// movie's rows of each frame).  The parent takes the frames in order and does everything else
// the loop does (the movie write, on a writer thread of its own, the view
// on screen, progress, Esc).  A worker never talks to the display: it runs with the
// window system's headless presenter and without the message pumps, and
// it ends with _exit.
#pragma once

#include <cstddef>
#include <cstdint>

// The number of workers a movie render uses: KINRA_RENDER_WORKERS when set
// (1..8; 1 draws every frame in the program itself), else the CPUs this
// process may run on, at most 8.
int32_t MovRenderWorkerCount();
// Whether KINRA_RENDER_WORKERS sets the count (then the workers start
// whatever the movie's length and the first frame's time).
bool MovRenderWorkerCountForced();

// Draws frame `index` of the loop into `out` (`bytes` long) inside a worker;
// 0 or the frame's failure.
typedef int32_t (*MovWorkerFrameProc)(int32_t index, uint8_t* out, size_t bytes, void* context);

// Starts `workers` (2 or more) workers over frames 0..frames-1, each frame
// `bytes` long.  At most two frames a worker (2 x workers in all) are
// drawn and not yet taken.
// False (nothing started) when the workers cannot be made; the caller then
// draws every frame itself.
bool MovStartFrameWorkers(int32_t workers, int32_t frames, size_t bytes, MovWorkerFrameProc draw, void* context);
// True between a successful start and the stop.
bool MovFrameWorkersRunning();
// The index of the next frame to take.
int32_t MovNextWorkerFrame();

// What taking a frame gave.
enum MovWorkerTake : int32_t {
  kMovWorkerFrame = 0,   // *status holds the worker's answer; 0: `out` holds the frame
  kMovWorkerStopped = 1, // `poll` answered non-zero while waiting: *status holds it
  kMovWorkerGone = 2,    // the workers could not deliver: they are stopped, draw it here
};
// Takes the next frame in order: *frame points at its bytes in the shared
// memory (null unless the worker drew it), which stay the caller's until
// the next take or the stop; then the worker may draw into them again.
// While it waits, `poll` (may be null) is called about every 20 ms; its
// non-zero answer ends the wait.  A frame whose worker ended without it
// (or when every worker ended), or a note out of step, stops every worker.
MovWorkerTake MovTakeWorkerFrame(const uint8_t** frame, int32_t (*poll)(), int32_t* status);
// Writes a frame's rows (`bytes` long) on the pool's writer thread: 0 or
// the write's failure.
typedef int32_t (*MovRowsWriteProc)(const uint8_t* rows, size_t bytes, void* context);
// Hands the frame taken last on to the writer thread, which calls `write`
// for `rows` (within the frame's bytes) after every frame handed on before
// it, and then gives the frame's slot back to its worker (instead of the
// next take).  After a failed write the frames handed on later are not
// written.  False (nothing handed on: the caller writes the rows itself)
// without a taken frame or when the thread cannot be made.  While frames are
// handed on the caller touches nothing `write` touches: it waits for them
// (MovHandedFrameFailure with `wait`) first.
bool MovHandOnTakenFrame(const uint8_t* rows, size_t bytes, MovRowsWriteProc write, void* context);
// The first failed write of the frames handed on, once: its status (0:
// none failed so far) and *index, the frame's index.  With `wait`, after
// every frame handed on was written (or dropped after a failure).
int32_t MovHandedFrameFailure(bool wait, int32_t* index);
// Ends every worker (killed and reaped) and frees the shared frames, after
// the writer thread finished the frames handed on to it (a failure among
// them stays for MovHandedFrameFailure until the next start).
void MovStopFrameWorkers();
// True inside a worker process.
bool MovInFrameWorker();
