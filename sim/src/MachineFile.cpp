/*
 * Reads a description of a simulated machine from JSON text and checks it strictly. read() loads a
 * file of limited size and passes its text to parse(), which checks the top-level keys and has
 * each device entry parsed in turn. A device starts from its model's USB profile, and the keys in
 * its entry then replace single values. The first problem stops the work with a message naming the
 * place, and the caller's machine is replaced only when everything has passed.
 */
#include "sim/MachineFile.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "sim/DeviceModels.h"
#include "sim/MixerProfile.h"

namespace sim {

namespace {

using Json = nlohmann::json;

// A device without a location of its own gets one by its index: index 2 is at 0x14300000, and the
// last possible, index 126, at 0x1BF00000.
constexpr uint32_t kFirstLocation = 0x14100000;
constexpr uint32_t kLocationStep = 0x00100000;
constexpr uint64_t kLongestPublishDelayMs = 60'000;
// A string descriptor holds at most 126 UTF-16 code units.
constexpr size_t kLongestSerialNumber = 126;
// As many devices as one USB bus addresses; it keeps the default locations apart.
constexpr size_t kMostDevices = 127;
constexpr std::streamsize kLongestFile = 1 << 20;
constexpr size_t kRecordFieldLength = 8;
constexpr size_t kMostVersionRecords = 16;

// A whole number from a JSON number or a "0x..." (or decimal) text, at most
// limit; false for anything else.
bool wholeNumber(const Json& value, uint64_t limit, uint64_t& out) {
  uint64_t n = 0;
  // Negative numbers and fractions have other JSON number types and are refused.
  if (value.is_number_unsigned()) {
    n = value.get<uint64_t>();
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // from_chars() takes no "0x" prefix, so it is skipped here. A bare "0x" is too short to count
    // as hex and then fails as decimal at the "x".
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    // Requiring the parse to end at the last character refuses texts such as "12ab"; a value too
    // big for 64 bits comes back as a failure.
    const auto [end, failure] = std::from_chars(first, last, n, hex ? 16 : 10);
    if (failure != std::errc() || end != last || first == last) return false;
  } else {
    return false;
  }
  if (n > limit) return false;
  out = n;
  return true;
}

// Makes a misspelt key an error instead of a setting that is silently ignored.
bool onlyKeys(const Json& object, std::initializer_list<const char*> keys, const std::string& place,
              std::string& error) {
  for (const auto& [key, value] : object.items()) {
    if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) ==
        keys.end()) {
      error = place + ": unknown key \"" + key + "\"";
      return false;
    }
  }
  return true;
}

// A record field: 1 to 8 printable ASCII characters.
bool recordField(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return !text.empty() && text.size() <= kRecordFieldLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Joins the records into one string of 16 bytes each: "MAIN" and "V1.20" become 4 letters, 4 zero
// bytes, 5 characters and 3 zero bytes. An empty list is valid and gives an empty string.
bool parseFirmwareVersion(const Json& records, const std::string& place, std::string& out,
                          std::string& error) {
  const std::string message = place +
                              ": \"firmwareVersion\" must be a list of at most 16 records "
                              "{\"name\", \"version\"} of 1 to 8 printable ASCII characters";
  if (!records.is_array() || records.size() > kMostVersionRecords) {
    error = message;
    return false;
  }
  std::string text;
  for (const Json& record : records) {
    // A size of 2 together with both names rules out further keys. The contains() tests must come
    // first, because operator[] on a const object needs the key to exist.
    if (!record.is_object() || record.size() != 2 || !record.contains("name") ||
        !record.contains("version") || !recordField(record["name"]) ||
        !recordField(record["version"])) {
      error = message;
      return false;
    }
    for (const char* field : {"name", "version"}) {
      std::string padded = record[field].get<std::string>();
      // Zero-padded, as the mixer sends its records.
      padded.resize(kRecordFieldLength, '\0');
      text += padded;
    }
  }
  out = std::move(text);
  return true;
}

// "edition" and "firmwareVersion", which only a mixer has.
bool parseMixerKeys(const Json& entry, const std::string& place, MachineDevice& device,
                    std::string& error) {
  const auto edition = entry.find("edition");
  const auto version = entry.find("firmwareVersion");
  // Returning before the mixer check lets models of other kinds through when they use neither key.
  if (edition == entry.end() && version == entry.end()) return true;
  // Relies on parseDevice() having set the model already.
  if (!mixerProfile(device.model)) {
    error = place + ": only a mixer has an \"edition\" and a \"firmwareVersion\"";
    return false;
  }
  if (edition != entry.end()) {
    uint64_t n = 0;
    if (!wholeNumber(*edition, 1, n)) {
      error = place + ": \"edition\" must be 0 (standard) or 1 (collaboration)";
      return false;
    }
    device.edition = static_cast<uint8_t>(n);
  }
  if (version != entry.end()) {
    std::string records;
    if (!parseFirmwareVersion(*version, place, records, error)) return false;
    device.firmwareVersion = std::move(records);
  }
  return true;
}

// Fills the device in two steps, first the model's defaults and then the entry's own values, so a
// key left out keeps the default. On failure the device may be half filled; parse() then discards
// it.
bool parseDevice(const Json& entry, size_t index, MachineDevice& device, std::string& error) {
  const std::string place = "devices[" + std::to_string(index) + "]";
  if (!entry.is_object()) {
    error = place + ": not an object";
    return false;
  }
  if (!onlyKeys(entry,
                {"model", "locationID", "serialNumber", "bcdDevice", "speed", "edition",
                 "firmwareVersion"},
                place, error))
    return false;
  const auto model = entry.find("model");
  if (model == entry.end() || !model->is_string()) {
    error = place + ": \"model\" must be a text";
    return false;
  }
  const DeviceModel* known = findDeviceModel(model->get<std::string>());
  if (known == nullptr) {
    error = place + ": unknown model \"" + model->get<std::string>() + "\"";
    return false;
  }
  const UsbDeviceProfile profile = known->usbProfile();
  device.model = known->name;
  device.locationID = kFirstLocation + static_cast<uint32_t>(index) * kLocationStep;
  device.serialNumber = profile.serialNumber;
  device.bcdDevice = profile.releaseNumber;
  device.speed = profile.speed;
  uint64_t n = 0;
  struct NumberField {
    const char* key;
    uint64_t limit;
  };
  // The limits match the width of the fields, so the casts below lose nothing; speed stops at 3.
  for (const NumberField& field :
       {NumberField{"locationID", UINT32_MAX}, {"bcdDevice", UINT16_MAX}, {"speed", 3}}) {
    const auto value = entry.find(field.key);
    if (value == entry.end()) continue;
    if (!wholeNumber(*value, field.limit, n)) {
      error = place + ": \"" + field.key + "\" must be a whole number up to " +
              std::to_string(field.limit);
      return false;
    }
    if (std::string(field.key) == "locationID") device.locationID = static_cast<uint32_t>(n);
    if (std::string(field.key) == "bcdDevice") device.bcdDevice = static_cast<uint16_t>(n);
    if (std::string(field.key) == "speed") device.speed = static_cast<uint8_t>(n);
  }
  if (const auto serial = entry.find("serialNumber"); serial != entry.end()) {
    // The size is in UTF-8 bytes, of which a text never has fewer than UTF-16 units, so 126 bytes
    // always fit the descriptor.
    if (!serial->is_string() ||
        serial->get_ref<const std::string&>().size() > kLongestSerialNumber) {
      error = place + ": \"serialNumber\" must be a text of at most 126 bytes";
      return false;
    }
    device.serialNumber = serial->get<std::string>();
  }
  return parseMixerKeys(entry, place, device, error);
}

}  // namespace

bool MachineFile::parse(const std::string& text, Machine& machine, std::string& error) {
  // With exceptions switched off, bad JSON comes back as a discarded value, which is tested next.
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = "not a JSON text";
    return false;
  }
  if (!root.is_object()) {
    error = "the machine must be a JSON object";
    return false;
  }
  if (!onlyKeys(root, {"bulkModels", "midiPublishDelayMs", "devices"}, "machine", error))
    return false;
  Machine parsed;
  if (const auto models = root.find("bulkModels"); models != root.end()) {
    if (!models->is_array()) {
      error = "\"bulkModels\" must be a list of model names";
      return false;
    }
    // Set even for an empty list, which keeps "no models" apart from a missing key.
    parsed.writesBulkModels = true;
    for (const Json& name : *models) {
      if (!name.is_string() || findDeviceModel(name.get<std::string>()) == nullptr) {
        error = "\"bulkModels\": unknown model " + name.dump();
        return false;
      }
      parsed.bulkModels.push_back(name.get<std::string>());
    }
  }
  if (const auto delay = root.find("midiPublishDelayMs"); delay != root.end()) {
    uint64_t ms = 0;
    if (!wholeNumber(*delay, kLongestPublishDelayMs, ms)) {
      error = "\"midiPublishDelayMs\" must be a whole number up to 60000";
      return false;
    }
    parsed.midiPublishDelayNanos = ms * 1'000'000;
  }
  if (const auto devices = root.find("devices"); devices != root.end()) {
    if (!devices->is_array() || devices->size() > kMostDevices) {
      error = "\"devices\" must be a list of at most 127 devices";
      return false;
    }
    std::set<uint32_t> locations;
    for (size_t i = 0; i < devices->size(); ++i) {
      MachineDevice device;
      if (!parseDevice((*devices)[i], i, device, error)) return false;
      // Clashes can come from a default too: if device 0 is given 0x14200000, device 1 without a
      // location lands on the same place.
      if (!locations.insert(device.locationID).second) {
        error = "devices[" + std::to_string(i) + "]: another device is at its location";
        return false;
      }
      parsed.devices.push_back(device);
    }
  }
  // Nothing above writes to the caller's machine, so a failed parse leaves it as it was.
  machine = std::move(parsed);
  return true;
}

bool MachineFile::read(const std::string& path, Machine& machine, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot be read";
    return false;
  }
  // One byte more than the limit is asked for, so a count above the limit shows the file is too
  // long without reading the rest.
  std::string text(static_cast<size_t>(kLongestFile) + 1, '\0');
  file.read(text.data(), kLongestFile + 1);
  if (file.gcount() > kLongestFile) {
    error = path + ": longer than 1 MiB";
    return false;
  }
  text.resize(static_cast<size_t>(file.gcount()));
  if (!parse(text, machine, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace sim
