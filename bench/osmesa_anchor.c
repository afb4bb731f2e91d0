/* The scan-line renderer benchmark's anchor: the same triangles drawn by a
 * software GL rasteriser through an off-screen context, one thread
 * (LP_NUM_THREADS=0), fixed-function per-vertex lighting with one
 * directional light, flat or smooth shading.  Antialiased frames are drawn
 * at twice the width and height and box-filtered 2 x 2 into the frame, as
 * part of the timed work: the resolve runs four frame pixels at a time in
 * SSE2, (a + b + c + d + 2) >> 2 per byte, as a GPU driver's resolve would,
 * so that the filter does not weigh on the rasteriser's time.  Built only where the off-screen GL library is
 * installed; bench_render calls it beside our renderer in the same run. */
#include "bench/osmesa_anchor.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct OsmAnchor {
  int width, height;
  OSMesaContext context;
  unsigned char* big;   /* 2w x 2h RGBA, the drawing buffer */
  unsigned char* frame; /* w x h RGBA, the filtered frame */
  float* xyz;
  float* normals;
  unsigned* tris;
  int vertexCount, triCount;
};

OsmAnchor* OsmAnchorNew(int width, int height, const float* xyz, const float* normals, int vertexCount,
                        const unsigned* tris, int triCount) {
  OsmAnchor* a = (OsmAnchor*)calloc(1, sizeof *a);
  if (!a) return NULL;
  setenv("LP_NUM_THREADS", "0", 1);
  a->width = width;
  a->height = height;
  a->context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, NULL);
  a->big = (unsigned char*)malloc((size_t)width * height * 16);
  a->frame = (unsigned char*)malloc((size_t)width * height * 4);
  a->xyz = (float*)malloc(sizeof(float) * 3 * (size_t)vertexCount);
  a->normals = (float*)malloc(sizeof(float) * 3 * (size_t)vertexCount);
  a->tris = (unsigned*)malloc(sizeof(unsigned) * 3 * (size_t)triCount);
  if (!a->context || !a->big || !a->frame || !a->xyz || !a->normals || !a->tris) {
    OsmAnchorFree(a);
    return NULL;
  }
  memcpy(a->xyz, xyz, sizeof(float) * 3 * (size_t)vertexCount);
  memcpy(a->normals, normals, sizeof(float) * 3 * (size_t)vertexCount);
  memcpy(a->tris, tris, sizeof(unsigned) * 3 * (size_t)triCount);
  a->vertexCount = vertexCount;
  a->triCount = triCount;
  return a;
}

void OsmAnchorFree(OsmAnchor* a) {
  if (!a) return;
  if (a->context) OSMesaDestroyContext(a->context);
  free(a->big);
  free(a->frame);
  free(a->xyz);
  free(a->normals);
  free(a->tris);
  free(a);
}

/* One row of the 2 x 2 resolve: out[x] = (r0[2x] + r0[2x+1] + r1[2x] + r1[2x+1] + 2) >> 2 per
 * byte; answers the pixels whose alpha is not zero. */
static int ResolveRow(const unsigned char* r0, const unsigned char* r1, unsigned char* out, int width) {
  int covered = 0, x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  for (; x + 4 <= width; x += 4) {
    /* Eight source pixels of each row give four frame pixels. */
    const __m128i a0 = _mm_loadu_si128((const __m128i*)(r0 + 8 * x));
    const __m128i a1 = _mm_loadu_si128((const __m128i*)(r0 + 8 * x + 16));
    const __m128i b0 = _mm_loadu_si128((const __m128i*)(r1 + 8 * x));
    const __m128i b1 = _mm_loadu_si128((const __m128i*)(r1 + 8 * x + 16));
    /* Column sums of the two rows, 16 bits a channel: pixels 0 1 | 2 3 | 4 5 | 6 7. */
    const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
    const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
    const __m128i s45 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
    const __m128i s67 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
    /* Pairs of columns: frame pixels 0 | 1 and 2 | 3. */
    const __m128i p01 = _mm_add_epi16(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
    const __m128i p23 = _mm_add_epi16(_mm_unpacklo_epi64(s45, s67), _mm_unpackhi_epi64(s45, s67));
    const __m128i q01 = _mm_srli_epi16(_mm_add_epi16(p01, two), 2);
    const __m128i q23 = _mm_srli_epi16(_mm_add_epi16(p23, two), 2);
    const __m128i px = _mm_packus_epi16(q01, q23);
    _mm_storeu_si128((__m128i*)(out + 4 * x), px);
    const int empty = _mm_movemask_epi8(_mm_cmpeq_epi8(px, zero));
    covered += !(empty & 0x0008) + !(empty & 0x0080) + !(empty & 0x0800) + !(empty & 0x8000);
  }
#endif
  for (; x < width; ++x) {
    for (int c = 0; c < 4; ++c)
      out[4 * x + c] = (unsigned char)((r0[8 * x + c] + r0[8 * x + 4 + c] + r1[8 * x + c] + r1[8 * x + 4 + c] + 2) >> 2);
    covered += out[4 * x + 3] != 0;
  }
  return covered;
}

/* One frame; the covered pixels of the frame (alpha non-zero). */
static int Draw(OsmAnchor* a, double halfHeight, int smooth, int antialias) {
  const int scale = antialias ? 2 : 1;
  const int w = a->width * scale, h = a->height * scale;
  if (!OSMesaMakeCurrent(a->context, a->big, GL_UNSIGNED_BYTE, w, h)) return -1;
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double aspect = (double)a->width / a->height;
  glFrustum(-halfHeight * aspect, halfHeight * aspect, -halfHeight, halfHeight, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -5.0f);
  const GLfloat direction[4] = {-0.3f, 0.5f, 0.8f, 0.0f};
  const GLfloat white[4] = {1, 1, 1, 1};
  const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  const GLfloat colour[4] = {0.8f, 0.6f, 0.3f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
  glDisable(GL_CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, a->xyz);
  glNormalPointer(GL_FLOAT, 0, a->normals);
  glDrawElements(GL_TRIANGLES, a->triCount * 3, GL_UNSIGNED_INT, a->tris);
  glFinish();
  int covered = 0;
  if (antialias) {
    for (int y = 0; y < a->height; ++y) {
      const unsigned char* r0 = a->big + (size_t)(2 * y) * w * 4;
      covered += ResolveRow(r0, r0 + (size_t)w * 4, a->frame + (size_t)y * a->width * 4, a->width);
    }
  } else {
    for (int i = 0; i < a->width * a->height; ++i) covered += a->big[4 * i + 3] != 0;
  }
  return covered;
}

double OsmAnchorFit(OsmAnchor* a, int pixels) {
  double half = 0.35;
  for (int i = 0; i < 6; ++i) {
    int covered = Draw(a, half, 1, 0);
    if (covered <= 0) return half;
    /* Coverage falls with the square of the window. */
    double f = (double)covered / pixels;
    half *= f > 0 ? sqrt(f) : 1.0;
  }
  return half;
}

int OsmAnchorFrame(OsmAnchor* a, double halfHeight, int smooth, int antialias, double* seconds) {
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  int covered = Draw(a, halfHeight, smooth, antialias);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  *seconds = (double)(t1.tv_sec - t0.tv_sec) + 1e-9 * (double)(t1.tv_nsec - t0.tv_nsec);
  return covered;
}
