#include "DeviceGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace marlin_wintab {
namespace {

// Exclusive limits of the coordinates a signature image stores.
constexpr int64_t kImageLimit[2] = {0x8000, 0x10000};
// Resolutions are stored in 16 bits.
constexpr double kMaxResolution = 0xFFFF;

int64_t AxisExtent(const wintab::AXIS& axis) {
  return static_cast<int64_t>(axis.axMax) - axis.axMin + 1;
}

// Dots per millimetre of the axis's lines per unit; 0 when unknown.
double DotsPerMillimetre(const wintab::AXIS& axis) {
  const double perUnit = axis.axResolution / 65536.0;
  switch (axis.axUnits) {
    case wintab::TU_INCHES:
      return perUnit / 25.4;
    case wintab::TU_CENTIMETERS:
      return perUnit / 10.0;
    default:
      return 0;
  }
}

}  // namespace

bool GeometryFromAxes(const wintab::AXIS& x, const wintab::AXIS& y, DeviceGeometry* out) {
  const wintab::AXIS* axes[2] = {&x, &y};
  int64_t extent[2];
  double dpmm[2];
  int64_t factor = 1;
  for (int i = 0; i < 2; ++i) {
    extent[i] = AxisExtent(*axes[i]);
    dpmm[i] = DotsPerMillimetre(*axes[i]);
    if (extent[i] < 2 || extent[i] > 0x7FFFFFFF || dpmm[i] <= 0) return false;
    factor = std::max(factor, (extent[i] + kImageLimit[i] - 1) / kImageLimit[i]);
  }
  for (int i = 0; i < 2; ++i) {
    const int64_t scaled = (extent[i] + factor - 1) / factor;
    out->inOrigin[i] = axes[i]->axMin;
    out->inExtent[i] = static_cast<LONG>(extent[i]);
    out->extent[i] = static_cast<LONG>(scaled);
    const double resolution = std::round(dpmm[i] * static_cast<double>(scaled) / extent[i]);
    out->resolution[i] = static_cast<LONG>(std::clamp(resolution, 1.0, kMaxResolution));
  }
  return true;
}

wintab::LOGCONTEXTA CaptureContext(const wintab::LOGCONTEXTA& defaults,
                                   const DeviceGeometry& geometry) {
  wintab::LOGCONTEXTA context = defaults;
  constexpr char kName[] = "Lumeda signature";
  static_assert(sizeof kName <= sizeof context.lcName, "context name too long");
  std::memcpy(context.lcName, kName, sizeof kName);
  context.lcOptions |= wintab::CXO_MESSAGES;
  context.lcMsgBase = wintab::WT_DEFBASE;
  context.lcPktData = wintab::kPenPacketData;
  context.lcPktMode = 0;
  context.lcMoveMask = wintab::kPenPacketData;
  context.lcBtnDnMask |= wintab::kTipButton;
  context.lcBtnUpMask |= wintab::kTipButton;
  context.lcInOrgX = geometry.inOrigin[0];
  context.lcInOrgY = geometry.inOrigin[1];
  context.lcInExtX = geometry.inExtent[0];
  context.lcInExtY = geometry.inExtent[1];
  context.lcOutOrgX = 0;
  context.lcOutOrgY = 0;
  context.lcOutExtX = geometry.extent[0];
  context.lcOutExtY = geometry.extent[1];
  return context;
}

POINT ImagePoint(const DeviceGeometry& geometry, LONG x, LONG y) {
  return {x, geometry.extent[1] - 1 - y};
}

}  // namespace marlin_wintab
