#ifndef VELLORA_SETTINGS_DEVICE_PROFILES_H
#define VELLORA_SETTINGS_DEVICE_PROFILES_H

#include <string>
#include <vector>

#include "settings/conversion_settings.h"

// An e-reader's screen as the device reports it: portrait pixels of the
// black-and-white layer. On colour (Kaleido, Gallery) screens the colour
// layer has a lower resolution, but pages are still best sized to the gray
// pixels, so those are the figures given here.
struct DeviceProfile {
  const char* id;    // stable, lower case: kindle-paperwhite-5
  int width;
  int height;
  bool color;
  const char* name;  // the product as sold
  // The book format the device's own reader opens best: "mobi" on a
  // Kindle, "kepub" on a Kobo, "pdf" on a reMarkable, "cbz" elsewhere.
  const char* format;
};

// Every known device, grouped by maker, older models first.
const std::vector<DeviceProfile>& DeviceProfiles();

// The profile with this id, or nullptr.
const DeviceProfile* FindDeviceProfile(const std::string& id);

// Sets `settings` up for the device: its id, its screen size, and colour
// exactly when its screen has it. Colour belongs to the screen: a colour
// device brings it, and any other takes it away again, or a gray screen
// would be sent the colour pages an earlier device asked for. Both front
// ends choose a device through this; what the user sets after it wins.
void ApplyDevice(ConversionSettings& settings, const DeviceProfile& profile);

// One line per profile, "id  WIDTHxHEIGHT  Product name  format", the
// columns aligned; for `--list-devices`.
std::string DeviceListText();

// The format a run makes of `settings`: its `format`, except that "auto"
// means the natural format of the device set in `device`, or folder when
// none (or none known) is set.
BookFormat EffectiveFormat(const ConversionSettings& settings);

#endif
