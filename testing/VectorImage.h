// Real vector images for tests, created by CLSID through the registered capture components.
#pragma once

#include <VekComponents.h>

#include <vector>

namespace marlin_testing {

// A ready VekVecImage (extent 2000 x 1000, resolution 3 x 3) holding `points`, or a small zig-zag
// signature when none are given; one reference for the caller, null when the class is missing.
IVekPersistMem* NewVectorImage(const std::vector<VekPenPoint>& points = {});

// The points of a vector image, in order.
std::vector<VekPenPoint> ImagePoints(IVekVecImage* image);

// The points of a signature window's vector image, in order (GetImage ends a recording).
std::vector<VekPenPoint> WindowPoints(IVekSigWindow* window);

}  // namespace marlin_testing
