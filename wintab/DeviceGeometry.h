// The tablet's coordinate space as the signature image gets it, and the capture context that
// delivers pen positions in it.
#pragma once

#include "WintabApi.h"

#include <windows.h>

namespace marlin_wintab {

struct DeviceGeometry {
  // The device's own axes: where they start and how many positions they have.
  LONG inOrigin[2];
  LONG inExtent[2];
  // The space the pen is reported in (0 to extent - 1, origin at the top left), and its dots per
  // millimetre.
  LONG extent[2];
  LONG resolution[2];
};

// The geometry of a device with these axes. A signature image holds x below 32768 and y below
// 65536: a larger device is scaled down by a whole factor, the same for both axes, so that its
// shape stays. False when the axes give no usable space or no physical resolution.
bool GeometryFromAxes(const wintab::AXIS& x, const wintab::AXIS& y, DeviceGeometry* out);

// The context to open: the driver's default context reporting the pen's buttons and position
// (absolute), as messages, mapped from the device's axes onto the geometry's extent.
wintab::LOGCONTEXTA CaptureContext(const wintab::LOGCONTEXTA& defaults,
                                   const DeviceGeometry& geometry);

// The point in the geometry's space of a packet position: Wintab's y grows upwards from the
// bottom, the image's downwards from the top.
POINT ImagePoint(const DeviceGeometry& geometry, LONG x, LONG y);

}  // namespace marlin_wintab
