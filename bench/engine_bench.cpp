// Engine math and mesh benchmarks.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/matrix.h"
#include "engine/mesh.h"
#include "engine/primmesh.h"
#include "engine/quat.h"

namespace {

std::vector<ObjectTransform> RandomTransforms(int n) {
  // The fixed seed gives the same transforms on every run, so results of different runs can be
  // compared.
  std::mt19937 rng(1);
  // Sizes and scales start at 0.1 and never reach zero; a zero scale would leave a matrix without
  // an inverse.
  std::uniform_real_distribution<float> f(0.1f, 10.0f), p(-100.0f, 100.0f), a(-3.1f, 3.1f);
  std::vector<ObjectTransform> out(n);
  for (ObjectTransform& t : out) {
    EngInitTransform(&t);
    t.size = {f(rng), f(rng), f(rng)};
    t.centreOffset = {p(rng), p(rng), p(rng)};
    t.scale = {f(rng), f(rng), f(rng)};
    t.rotation = {a(rng), a(rng), a(rng)};
    t.position = {p(rng), p(rng), p(rng)};
  }
  return out;
}

// Forward and inverse matrices of 1,024 random object transforms.
void BM_TransformMatrices1024(benchmark::State& state) {
  std::vector<ObjectTransform> ts = RandomTransforms(1024);
  Mat4 f, i;
  for (auto _ : state) {
    for (const ObjectTransform& t : ts) {
      EngTransformMatrices(&t, &f, &i);
      benchmark::DoNotOptimize(f);
      benchmark::DoNotOptimize(i);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TransformMatrices1024);

// A world-matrix chain: 1,024 4x4 products.
void BM_Mat4Multiply1024(benchmark::State& state) {
  std::vector<ObjectTransform> ts = RandomTransforms(1024);
  std::vector<Mat4> ms(1024);
  // The matrices are made before the loop, so only the products are timed.
  for (size_t k = 0; k < ts.size(); ++k) EngTransformToMatrix(&ts[k], &ms[k]);
  for (auto _ : state) {
    Mat4 acc;
    Mat4Identity(&acc);
    // The result is written over the left operand, so Mat4Multiply has to allow the two to be the
    // same matrix. Starting from the identity makes every iteration do the same 1,024 products.
    for (const Mat4& m : ms) Mat4Multiply(&acc, &m, &acc);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Mat4Multiply1024);

// 65,535 points (the most a mesh holds) through one matrix.
void BM_TransformPoints65535(benchmark::State& state) {
  std::vector<Vec3> src(65535), dst(65535);
  for (size_t k = 0; k < src.size(); ++k) src[k] = {(float)k, (float)(k % 7), (float)(k % 13)};
  ObjectTransform t = RandomTransforms(1)[0];
  Mat4 m;
  EngTransformToMatrix(&t, &m);
  for (auto _ : state) {
    Vec3TransformPoints(src.data(), &m, dst.data(), (int)src.size());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * 65535);
}
BENCHMARK(BM_TransformPoints65535);

// Angles -> quaternion -> slerp -> angles, as key interpolation does.
void BM_QuatBlend1024(benchmark::State& state) {
  // One transform more than the pairs to blend: 1,025 entries give 1,024 neighbouring pairs.
  std::vector<ObjectTransform> ts = RandomTransforms(1025);
  for (auto _ : state) {
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
      Quaternion a, b, q;
      QuatFromAngles(&ts[k].rotation, &a);
      QuatFromAngles(&ts[k + 1].rotation, &b);
      // A quaternion and its negative are the same rotation, so this has to come before the slerp;
      // a blend between opposite signs could take the long way round.
      QuatNearest(&a, &b);
      QuatSlerp(&a, &b, 0.3f, &q);
      Vec3 angles;
      QuatToAngles(&q, &angles);
      benchmark::DoNotOptimize(angles);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_QuatBlend1024);

// Fills the caller's point and returns that same pointer. The height runs from 0 to 4: column 2,
// row 1 gives (14 + 3) % 5 = 2.
const Vec3* Wave(Vec3* s, int column, int row, void*) {
  *s = {(float)column, (float)row, (float)((column * 7 + row * 3) % 5)};
  return s;
}

// Face normals and smoothing of a 140 x 140 grid (38,642 triangles).
void BM_MeshNormalsAndSmoothing140x140(benchmark::State& state) {
  // The mesh is built once and worked on again in each iteration. 140 points a side make 139 x 139
  // cells of two triangles, 38,642 in all.
  Mesh* m = EngBuildFunctionGridMesh(Wave, 140, 140, nullptr, 0, nullptr);
  for (auto _ : state) {
    EngMeshFaceNormals(m);
    EngMeshSmoothFlags(m);
    benchmark::DoNotOptimize(m->normals);
  }
  // The face count is read before the mesh is disposed of.
  state.SetItemsProcessed(state.iterations() * m->faceCount);
  EngDisposeMesh(&m);
}
BENCHMARK(BM_MeshNormalsAndSmoothing140x140);

}  // namespace
