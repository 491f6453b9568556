#include "platform/DeviceInfo.h"

namespace platform {

// An empty model (e.g. `--device-model ""`) would read as no device at all; keep the default.
DeviceInfo::DeviceInfo(DeviceInfoDef d) : def(std::move(d)) {
    if (def.model.empty()) def.model = DeviceInfoDef{}.model;
    if (def.outputLatencyMs < 0) def.outputLatencyMs = UnknownLatency;
}

}  // namespace platform
