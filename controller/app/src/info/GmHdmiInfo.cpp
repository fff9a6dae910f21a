/*
 * Turns the HDMI codes held by the bridge into display texts. Most getters pass their position to
 * textOf, which reads the current code and searches that position's table; audioChannel combines
 * two codes instead. No text is kept and the class has no change signal, so QML must call a getter
 * again after a new report.
 */
#include "GmHdmiInfo.h"

#include <QQmlEngine>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "CppOwnedSingleton.h"
#include "ParameterModelBridge.h"

namespace {

using CodeTable = std::vector<std::pair<int, const char*>>;

// The device's marks for an unknown format and for no signal.
constexpr int kUnknown = 126;
constexpr int kNoSignal = 127;

// The outer index is the HDMI_Info_Table_Index value, so the rows must stay in the order of that
// enum.
const std::array<CodeTable, GmHdmiInfo::HdcpStatus + 1>& codeTables() {
  static const std::array<CodeTable, GmHdmiInfo::HdcpStatus + 1> tables = {{
      {{0, "480i"},
       {1, "576i"},
       {2, "480p"},
       {3, "576p"},
       {4, "720p"},
       {5, "1080i"},
       {6, "1080p"},
       {7, "VGA"},
       {8, "4K"},
       {kUnknown, "Unknown"},
       {kNoSignal, "No Signal"}},
      {{0, "24Hz"}, {1, "25Hz"}, {2, "30Hz"}, {3, "50Hz"}, {4, "60Hz"}, {kNoSignal, "-"}},
      {{0, "RGB"}, {1, "YCbCr"}, {2, "xvYCC"}, {kNoSignal, "No Signal"}},
      {{0, "4:2:2"}, {1, "4:4:4"}, {2, "4:2:0"}, {kNoSignal, "-"}},
      {{0, "24bit"}, {1, "30bit"}, {2, "36bit"}, {kNoSignal, "-"}},
      {{0, "SDR"}, {1, "HDR10"}, {2, "HLG"}, {kUnknown, "Unknown"}, {kNoSignal, "No Signal"}},
      {{0, "44.1kHz"},
       {1, "48kHz"},
       {2, "88.2kHz"},
       {3, "96kHz"},
       {4, "176.4kHz"},
       {5, "192kHz"},
       {kUnknown, "Unknown"},
       {kNoSignal, "-"}},
      // The channel count combines two codes (audioChannel).
      {},
      {{0, "No"}, {1, "Yes"}},
      {{0, "Off"}, {1, "On"}, {kNoSignal, "No Signal"}},
  }};
  return tables;
}

// Empty without a bridge, which keeps that case apart from code 0, a listed value such as 480i.
std::optional<int> code(GmHdmiInfo::HDMI_Info_Table_Index position) {
  const ParameterModelBridge* bridge = ParameterModelBridge::instance();
  if (bridge == nullptr) return std::nullopt;
  return bridge->hdmiInfo()[size_t(position)];
}

}  // namespace

GmHdmiInfo* GmHdmiInfo::instance() {
  static GmHdmiInfo info;
  return &info;
}

// The object is a function-local static, so an engine that deleted it would free memory that never
// came from new.
QObject* GmHdmiInfo::qmlInstance(QQmlEngine*, QJSEngine*) {
  return cppOwnedSingleton<GmHdmiInfo>();
}

QString GmHdmiInfo::textOf(HDMI_Info_Table_Index position) {
  const std::optional<int> value = code(position);
  if (!value) return QString();
  // Compares codes rather than indexing, because they have gaps: resolution 127 is found after 126
  // and gives "No Signal", while 9 matches nothing and ends as an empty string.
  for (const auto& [listed, text] : codeTables()[size_t(position)]) {
    if (listed == *value) return QString::fromLatin1(text);
  }
  return QString();
}

QString GmHdmiInfo::resolution() {
  return textOf(Resolution);
}

QString GmHdmiInfo::refreshRate() {
  return textOf(RefreshRate);
}

QString GmHdmiInfo::colorSpace() {
  return textOf(ColorSpace);
}

QString GmHdmiInfo::colormetry() {
  return textOf(Colormetry);
}

QString GmHdmiInfo::colorDepth() {
  return textOf(ColorDepth);
}

QString GmHdmiInfo::hdrType() {
  return textOf(HdrType);
}

QString GmHdmiInfo::audioFs() {
  return textOf(AudioFs);
}

QString GmHdmiInfo::audioChannel() {
  const std::optional<int> channels = code(AudioChannel);
  const std::optional<int> lfeCode = code(Lfe);
  if (!channels || !lfeCode) return QString();
  // The LFE code has no effect on these two.
  if (*channels == 0 || *channels == 1) return QStringLiteral("1ch");
  if (*channels >= 2 && *channels <= 7) {
    // The code itself is the number shown: 5 with LFE code 1 gives "5.1ch", with any other LFE
    // code "5ch".
    return QString::number(*channels) + (*lfeCode == 1 ? QStringLiteral(".1") : QString()) +
           QStringLiteral("ch");
  }
  if (*channels == kUnknown) return QStringLiteral("Unknown");
  if (*channels == kNoSignal) return QStringLiteral("No Signal");
  return QString();
}

QString GmHdmiInfo::lfe() {
  return textOf(Lfe);
}

QString GmHdmiInfo::hdcpStatus() {
  return textOf(HdcpStatus);
}
