// A stand-in wintab32.dll for the tests of the Wintab plug-in: a driver whose one tablet replays a
// packet script. The script is the file MARLIN_WINTAB_SCRIPT names, read when the driver is asked
// about its tablet or a context opens:
//
//   # comment
//   device <width> <height> <inches|cm|none> <lines per unit>
//   <x> <y> <buttons>        one packet: device coordinates, origin at the bottom left
//   ---                      ends a batch of packets
//
// A context opened with CXO_MESSAGES gets the first batch posted to its window at once, as
// WT_PACKET(serial, context) messages, while it is enabled; StandInPostNext releases the next
// batch. WTPacket hands each packet out mapped from the context's input area onto its output
// area, in the field layout the context asked for. Without a readable script the driver has no
// tablet. StandInCallLog gives the tests the calls that open, enable and close contexts.
#include <WintabApi.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace wintab;

struct ScriptPacket {
  int batch;
  UINT serial;
  LONG x;
  LONG y;
  DWORD buttons;
};

struct Script {
  AXIS axes[2] = {};
  std::vector<ScriptPacket> packets;
};

bool ReadScript(Script* script) {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("MARLIN_WINTAB_SCRIPT", path, sizeof path);
  if (length == 0 || length >= sizeof path) return false;
  std::ifstream file(path);
  std::string line;
  bool device = false;
  UINT serial = 0;
  int batch = 0;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first) || first[0] == '#') continue;
    if (first == "---") {
      ++batch;
      continue;
    }
    if (first == "device") {
      LONG width = 0, height = 0;
      std::string units;
      DWORD lines = 0;
      if (!(fields >> width >> height >> units >> lines) || width <= 0 || height <= 0 ||
          (units != "inches" && units != "cm" && units != "none") || lines == 0 || lines > 0xFFFF)
        return false;
      const UINT unit = units == "inches" ? TU_INCHES : units == "cm" ? TU_CENTIMETERS : TU_NONE;
      script->axes[0] = {0, width - 1, unit, lines << 16};
      script->axes[1] = {0, height - 1, unit, lines << 16};
      device = true;
      continue;
    }
    ScriptPacket packet = {batch, ++serial, 0, 0, 0};
    std::istringstream all(line);
    if (!(all >> packet.x >> packet.y >> packet.buttons)) return false;
    script->packets.push_back(packet);
  }
  return device;
}

// The default context of the stand-in's tablet: it reports more than a signature needs, so that
// a caller has to ask for its own fields.
LOGCONTEXTA DefaultContext(const Script& script) {
  LOGCONTEXTA context = {};
  std::strcpy(context.lcName, "Stand-in tablet");
  context.lcMsgBase = WT_DEFBASE;
  context.lcPktRate = 100;
  context.lcPktData = PK_CONTEXT | PK_STATUS | PK_TIME | PK_SERIAL_NUMBER | PK_CURSOR | PK_BUTTONS |
                      PK_X | PK_Y | PK_NORMAL_PRESSURE;
  context.lcMoveMask = context.lcPktData;
  context.lcBtnDnMask = context.lcBtnUpMask = 0xFFFFFFFF;
  context.lcInExtX = context.lcOutExtX = script.axes[0].axMax + 1;
  context.lcInExtY = context.lcOutExtY = script.axes[1].axMax + 1;
  context.lcSensX = context.lcSensY = 1 << 16;
  return context;
}

// Packet fields in their order in a packet, with their sizes.
struct Field {
  WTPKT flag;
  size_t size;
};
constexpr Field kFields[] = {
    {PK_CONTEXT, sizeof(HCTX)},
    {PK_STATUS, sizeof(UINT)},
    {PK_TIME, sizeof(DWORD)},
    {PK_CHANGED, sizeof(WTPKT)},
    {PK_SERIAL_NUMBER, sizeof(UINT)},
    {PK_CURSOR, sizeof(UINT)},
    {PK_BUTTONS, sizeof(DWORD)},
    {PK_X, sizeof(LONG)},
    {PK_Y, sizeof(LONG)},
    {PK_Z, sizeof(LONG)},
    {PK_NORMAL_PRESSURE, sizeof(UINT)},
    {PK_TANGENT_PRESSURE, sizeof(UINT)},
    {PK_ORIENTATION, 3 * sizeof(int)},
    {PK_ROTATION, 3 * sizeof(int)},
};
constexpr WTPKT kAbsoluteOnly = PK_BUTTONS | PK_X | PK_Y;

LONG Map(LONG in, LONG inOrigin, LONG inExtent, LONG outOrigin, LONG outExtent) {
  return static_cast<LONG>(outOrigin +
                           (static_cast<int64_t>(in) - inOrigin) * outExtent / inExtent);
}

class Context {
 public:
  Context(HCTX handle, HWND window, const LOGCONTEXTA& settings, std::vector<ScriptPacket> queue)
      : handle_(handle), window_(window), settings_(settings), queue_(std::move(queue)) {}

  HCTX Handle() const { return handle_; }

  void Enable(bool enabled) {
    enabled_ = enabled;
    Post();
  }

  void ReleaseNextBatch() {
    ++released_;
    Post();
  }

  // Hands out the packet with this serial, dropping it and every older one.
  bool Take(UINT serial, void* out) {
    const auto end = Released();
    const auto found = std::find_if(queue_.begin(), end,
                                    [serial](const ScriptPacket& p) { return p.serial == serial; });
    if (found == end) return false;
    if (out) Write(*found, static_cast<BYTE*>(out));
    queue_.erase(queue_.begin(), found + 1);
    return true;
  }

  // Hands out up to `count` of the oldest packets, one after the other.
  int TakeOldest(int count, void* out) {
    const int released = static_cast<int>(Released() - queue_.begin());
    const int taken = std::min(std::max(count, 0), released);
    auto* next = static_cast<BYTE*>(out);
    for (int i = 0; i < taken && next; ++i) next += Write(queue_[i], next);
    queue_.erase(queue_.begin(), queue_.begin() + taken);
    return taken;
  }

 private:
  // The end of the packets the pen has made so far: those of the released batches.
  std::vector<ScriptPacket>::iterator Released() {
    return std::find_if(queue_.begin(), queue_.end(),
                        [this](const ScriptPacket& p) { return p.batch >= released_; });
  }

  // Posts the released batches not posted yet, while enabled.
  void Post() {
    if (!enabled_ || !(settings_.lcOptions & CXO_MESSAGES)) return;
    for (const ScriptPacket& packet : queue_) {
      if (packet.batch < posted_ || packet.batch >= released_) continue;
      PostMessageA(window_, settings_.lcMsgBase + 0, packet.serial,
                   reinterpret_cast<LPARAM>(handle_));
    }
    posted_ = released_;
  }

  // The packet in the context's layout, each field at its natural alignment; its size.
  size_t Write(const ScriptPacket& packet, BYTE* out) const {
    const LONG x = Map(packet.x, settings_.lcInOrgX, settings_.lcInExtX, settings_.lcOutOrgX,
                       settings_.lcOutExtX);
    const LONG y = Map(packet.y, settings_.lcInOrgY, settings_.lcInExtY, settings_.lcOutOrgY,
                       settings_.lcOutExtY);
    size_t offset = 0, largest = 1;
    for (const Field& field : kFields) {
      if (!(settings_.lcPktData & field.flag)) continue;
      const size_t align = std::min<size_t>(field.size, sizeof(void*));
      offset = (offset + align - 1) / align * align;
      largest = std::max(largest, align);
      std::memset(out + offset, 0, field.size);
      if (field.flag == PK_CONTEXT) std::memcpy(out + offset, &handle_, sizeof handle_);
      if (field.flag == PK_SERIAL_NUMBER) std::memcpy(out + offset, &packet.serial, sizeof(UINT));
      if (field.flag == PK_BUTTONS) std::memcpy(out + offset, &packet.buttons, sizeof(DWORD));
      if (field.flag == PK_X) std::memcpy(out + offset, &x, sizeof x);
      if (field.flag == PK_Y) std::memcpy(out + offset, &y, sizeof y);
      offset += field.size;
    }
    return (offset + largest - 1) / largest * largest;
  }

  HCTX handle_;
  HWND window_;
  LOGCONTEXTA settings_;
  std::vector<ScriptPacket> queue_;
  bool enabled_ = false;
  int released_ = 1;  // batches
  int posted_ = 0;
};

// The driver's state: its open contexts and the calls the tests read back.
class Driver {
 public:
  static Driver& Instance() {
    static Driver driver;
    return driver;
  }

  UINT Info(UINT category, UINT index, void* out) {
    Script script;
    if (!ReadScript(&script)) return 0;
    if (category == 0) return sizeof(LOGCONTEXTA);
    if (category == WTI_DEFCONTEXT && index == 0) {
      const LOGCONTEXTA context = DefaultContext(script);
      return Copy(&context, sizeof context, out);
    }
    if (category == WTI_DEVICES && (index == DVC_X || index == DVC_Y))
      return Copy(&script.axes[index == DVC_X ? 0 : 1], sizeof(AXIS), out);
    return 0;
  }

  HCTX Open(HWND window, const LOGCONTEXTA* settings, BOOL enable) {
    std::lock_guard<std::mutex> lock(guard_);
    Log("WTOpenA");
    Script script;
    // The stand-in's limits: one device, absolute pen fields, areas that grow the usual way.
    if (!settings || !ReadScript(&script) || settings->lcDevice != 0 ||
        (settings->lcPktMode & kAbsoluteOnly) != 0 || settings->lcInExtX <= 0 ||
        settings->lcInExtY <= 0 || settings->lcOutExtX <= 0 || settings->lcOutExtY <= 0 ||
        ((settings->lcOptions & CXO_MESSAGES) && !IsWindow(window)))
      return nullptr;
    const HCTX handle = reinterpret_cast<HCTX>(static_cast<INT_PTR>(nextHandle_++));
    contexts_.emplace_back(handle, window, *settings, std::move(script.packets));
    contexts_.back().Enable(enable != FALSE);
    return handle;
  }

  BOOL Close(HCTX handle) {
    std::lock_guard<std::mutex> lock(guard_);
    Log("WTClose");
    const auto found = Find(handle);
    if (found == contexts_.end()) return FALSE;
    contexts_.erase(found);
    return TRUE;
  }

  BOOL Enable(HCTX handle, BOOL enable) {
    std::lock_guard<std::mutex> lock(guard_);
    Log(enable ? "WTEnable(1)" : "WTEnable(0)");
    const auto found = Find(handle);
    if (found == contexts_.end()) return FALSE;
    found->Enable(enable != FALSE);
    return TRUE;
  }

  BOOL Packet(HCTX handle, UINT serial, void* out) {
    std::lock_guard<std::mutex> lock(guard_);
    const auto found = Find(handle);
    return found != contexts_.end() && found->Take(serial, out);
  }

  int PacketsGet(HCTX handle, int count, void* out) {
    std::lock_guard<std::mutex> lock(guard_);
    const auto found = Find(handle);
    return found == contexts_.end() ? 0 : found->TakeOldest(count, out);
  }

  void ReleaseNextBatch() {
    std::lock_guard<std::mutex> lock(guard_);
    for (Context& context : contexts_) context.ReleaseNextBatch();
  }

  BOOL Known(HCTX handle) {
    std::lock_guard<std::mutex> lock(guard_);
    return Find(handle) != contexts_.end();
  }

  // The log's length; up to size - 1 characters of it and a terminator go to `buffer`.
  int CallLog(char* buffer, int size) {
    std::lock_guard<std::mutex> lock(guard_);
    if (buffer && size > 0) {
      const size_t copied = std::min(log_.size(), static_cast<size_t>(size - 1));
      std::memcpy(buffer, log_.data(), copied);
      buffer[copied] = '\0';
    }
    return static_cast<int>(log_.size());
  }

 private:
  static UINT Copy(const void* item, size_t size, void* out) {
    if (out) std::memcpy(out, item, size);
    return static_cast<UINT>(size);
  }

  std::vector<Context>::iterator Find(HCTX handle) {
    return std::find_if(contexts_.begin(), contexts_.end(),
                        [handle](const Context& c) { return c.Handle() == handle; });
  }

  void Log(const char* call) {
    if (!log_.empty()) log_ += ' ';
    log_ += call;
  }

  std::mutex guard_;
  std::vector<Context> contexts_;
  int nextHandle_ = 0x100;
  std::string log_;
};

}  // namespace

extern "C" {

UINT WINAPI WTInfoA(UINT category, UINT index, LPVOID output) {
  return Driver::Instance().Info(category, index, output);
}

HCTX WINAPI WTOpenA(HWND window, LOGCONTEXTA* context, BOOL enable) {
  return Driver::Instance().Open(window, context, enable);
}

BOOL WINAPI WTClose(HCTX context) { return Driver::Instance().Close(context); }

int WINAPI WTPacketsGet(HCTX context, int maxPackets, LPVOID packets) {
  return Driver::Instance().PacketsGet(context, maxPackets, packets);
}

BOOL WINAPI WTPacket(HCTX context, UINT serial, LPVOID packet) {
  return Driver::Instance().Packet(context, serial, packet);
}

BOOL WINAPI WTEnable(HCTX context, BOOL enable) {
  return Driver::Instance().Enable(context, enable);
}

BOOL WINAPI WTOverlap(HCTX context, BOOL) { return Driver::Instance().Known(context); }

BOOL WINAPI WTQueueSizeSet(HCTX context, int packets) {
  return packets > 0 && Driver::Instance().Known(context);
}

// Test only: posts the next batch of the script to every open context.
void WINAPI StandInPostNext() { Driver::Instance().ReleaseNextBatch(); }

// Test only: the calls so far, e.g. "WTOpenA WTEnable(1) WTClose".
int WINAPI StandInCallLog(char* buffer, int size) {
  return Driver::Instance().CallLog(buffer, size);
}

}  // extern "C"
