#ifndef VELLORA_SETTINGS_DEVICE_PROFILES_H
#define VELLORA_SETTINGS_DEVICE_PROFILES_H

#include <string>
#include <vector>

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
};

// Every known device, grouped by maker, older models first.
const std::vector<DeviceProfile>& DeviceProfiles();

// The profile with this id, or nullptr.
const DeviceProfile* FindDeviceProfile(const std::string& id);

// One line per profile, "id  WIDTHxHEIGHT  Product name", the columns
// aligned; for `--list-devices`.
std::string DeviceListText();

#endif
