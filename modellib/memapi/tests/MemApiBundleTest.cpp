// The two model plug-ins as a host meets them: bundles of the stage tree in
// one process, their exports, factories, identifiers and separate memories.

#include <ModelLib/IModelInfo.h>
#include <ModelProtocol/IModelProtocol.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "MemApiFixture.h"
#include "RecordingObserver.h"

namespace {

// What a host or tool may look up in a model plug-in; C++ names mangled.
const char* const kExports[] = {
    "MyFactoryFunction",
    "MacLoaderFactory",
    "g_cComponents",
    "g_cServerLocks",
    "gl_mixer",
    "smd_Init",
    "smd_InitMixer",
    "smd_SetDbgOnf",
    "smd_GetMixerAdr",
    "smd_GetMixerSize",
    "smd_SetItemData",
    "smd_GetItemData",
    "smd_SetValidFlg",
    "smd_GetDirtyFlg",
    "smd_GetDetailFlg",
    "smd_GetChChgAsgn",
    "smd_GetChNum",
    "smd_GetMixerBlock",
    "smd_SyncBackupBlockData",
    "smd_CheckUpdateBlockData",
    "smd_GetAllData",
    "smd_GetAllDataForBackup",
    "smd_GetCurrentScene",
    "smd_GetMonitorEqData",
    "smd_GetMicEqData",
    "smd_GetPresetVoiceData",
    "smd_GetGameEffectData",
    "smd_SetAllData",
    "smd_SetAllDataForBackup",
    "smd_SetCurrentScene",
    "smd_SetMonitorEqData",
    "smd_SetMicEqData",
    "smd_SetPresetVoiceData",
    "smd_SetGameEffectData",
    "smd_model_GetAllData",
    "smd_model_GetAllDataForBackup",
    "smd_model_GetCurrentScene",
    "smd_model_GetPresetVoiceData",
    "smd_model_GetGameEffectData",
    "smd_model_GetMonitorEqData",
    "smd_model_GetMicEqData",
    "_ZN6MemAPI4guidE",                             // MemAPI::guid
    "_Z14CreateIUnknownRK6V_GUIDS1_",               // CreateIUnknown(type, factory)
    "_Z14CreateIUnknownRK6V_GUIDS1_P10__CFBundle",  // CreateIUnknown(iid, type, bundle)
    "_Z15CreateOLEStringPKDsi",
    "_Z15CreateOLEStringPKDs",
    "_Z10wideStrLenPKDs",
    "_Z20InterlockedIncrementPi",
    "_Z20InterlockedDecrementPi",
    "_Z22InterlockedExchangeAddPii"};

using Factory = void* (*)(CFAllocatorRef, CFUUIDRef);

class MemApiBundleTest : public MemApiFixture {};

// A listed name that cannot be found is reported by name and the loop goes on, so one run shows
// each missing export of both bundles.
TEST_F(MemApiBundleTest, Exports_EveryListedNameInBothBundlesAndNothingInternal) {
  for (const ModelPlugIn* bundle : {&qk10Bundle, &qk20Bundle}) {
    ASSERT_NE(bundle->handle(), nullptr);
    for (const char* name : kExports) {
      EXPECT_NE(dlsym(bundle->handle(), name), nullptr) << name;
    }
    // The mangled name of MemAPI::Create stands in for the internals. A host reaches it through
    // the interface pointer, so the symbol itself must stay hidden.
    EXPECT_EQ(dlsym(bundle->handle(), "_ZN6MemAPI6CreateEv"), nullptr);
  }
  // Each bundle binds to its own copy of a shared name.
  EXPECT_NE(dlsym(qk10Bundle.handle(), "gl_mixer"), dlsym(qk20Bundle.handle(), "gl_mixer"));
}

TEST_F(MemApiBundleTest, ClassGuid_IsTheFieldFormOfEachModelsIdentifier) {
  const uint8_t qk10Guid[16] = {0x78, 0x79, 0x62, 0xEA, 0xEA, 0x12, 0x46, 0x85,
                                0x9B, 0x15, 0x38, 0x7A, 0x57, 0x1B, 0x06, 0xDC};
  const uint8_t qk20Guid[16] = {0xAD, 0x17, 0x99, 0xC5, 0xD7, 0x18, 0x47, 0x27,
                                0x80, 0xDC, 0xFA, 0x30, 0x53, 0x5B, 0x3A, 0x17};
  // memcmp looks at raw memory, so the order of the bytes inside the exported guid counts as much
  // as their values.
  EXPECT_EQ(std::memcmp(dlsym(qk10Bundle.handle(), "_ZN6MemAPI4guidE"), qk10Guid, 16), 0);
  EXPECT_EQ(std::memcmp(dlsym(qk20Bundle.handle(), "_ZN6MemAPI4guidE"), qk20Guid, 16), 0);
}

TEST_F(MemApiBundleTest, Factory_MakesOnlyTheMemApiTypeAndCountsComponents) {
  auto factory = reinterpret_cast<Factory>(dlsym(qk10Bundle.handle(), "MacLoaderFactory"));
  auto* components = static_cast<int32_t*>(dlsym(qk10Bundle.handle(), "g_cComponents"));
  ASSERT_NE(factory, nullptr);
  ASSERT_NE(components, nullptr);
  // The fixture already holds an instance of this bundle, so the component count is checked as a
  // change from here and not against zero.
  const int32_t before = *components;

  // A plug-in factory is handed the type the host wants and has to give null for a type it does
  // not make. The test owns the CFUUID it creates and drops it once the call is over.
  CFUUIDRef other = V_GUID::fromString("8C303FB1-2A00-4A94-81D6-166CE0DFB42E").createCFUUID();
  EXPECT_EQ(factory(kCFAllocatorDefault, other), nullptr);
  CFRelease(other);

  CFUUIDRef type = IMemAPI::kInterfaceID.createCFUUID();
  auto* instance = static_cast<IUnknown*>(factory(kCFAllocatorDefault, type));
  CFRelease(type);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(*components, before + 1);
  // Zero means the factory's reference was the sole one. The object is gone at that point, which
  // is why the count must be back at its starting value on the next line.
  EXPECT_EQ(instance->Release(), 0u);
  EXPECT_EQ(*components, before);
}

TEST_F(MemApiBundleTest, Aggregation_AnswersModelInfoAndProtocolOfItsOwnModel) {
  struct Case {
    IMemAPI* memApi;
    uint16_t product;
  };
  // The vendor is the same for both models and only the product differs, so a bundle that answered
  // from the other model's tables would fail on the product.
  for (const Case& c : {Case{qk10, 0x0101}, Case{qk20, 0x0102}}) {
    LPVOID answer = nullptr;
    ASSERT_EQ(c.memApi->QueryInterface(IModelInfo::kInterfaceID.cfBytes(), &answer), S_OK);
    auto* info = static_cast<IModelInfo*>(answer);
    uint16_t vendor = 0;
    uint16_t product = 0;
    EXPECT_TRUE(info->GetProductID(&vendor, &product, 0));
    EXPECT_EQ(vendor, 0x2F5A);
    EXPECT_EQ(product, c.product);
    // A successful QueryInterface adds a reference, so each answer is given back here; without
    // that the instance would outlive the release in TearDown.
    info->Release();

    ASSERT_EQ(c.memApi->QueryInterface(IModelProtocol::kInterfaceID.cfBytes(), &answer), S_OK);
    static_cast<IModelProtocol*>(answer)->Release();
  }
}

// No fixture is used here: the test holds each reference to its instance itself and can therefore
// check what Release returns.
TEST(MemApiAggregateTest, InnerInterfaceKeepsTheAggregateAliveAndAnswersForIt) {
  ModelPlugIn bundle("MemAPI_QK10");
  auto* components = static_cast<int32_t*>(dlsym(bundle.handle(), "g_cComponents"));
  ASSERT_NE(components, nullptr);
  const int32_t before = *components;
  IMemAPI* memApi = bundle.newInstance();
  ASSERT_NE(memApi, nullptr);
  ASSERT_EQ(memApi->Create(), S_OK);
  LPVOID answer = nullptr;
  ASSERT_EQ(memApi->QueryInterface(IModelInfo::kInterfaceID.cfBytes(), &answer), S_OK);
  auto* info = static_cast<IModelInfo*>(answer);
  // COM identity requires that IUnknown is the same pointer whichever interface it is asked
  // through. The model information must therefore pass the question to the outer object instead of
  // answering with itself.
  ASSERT_EQ(info->QueryInterface(IID_IUnknown.cfBytes(), &answer), S_OK);
  EXPECT_EQ(answer, static_cast<IUnknown*>(memApi));
  // This gives back the identity reference, leaving one held through memApi and one through info
  // for the release steps below.
  static_cast<IUnknown*>(answer)->Release();

  // The host may drop the plug-in before its model information.
  EXPECT_NE(memApi->Release(), 0u);
  // The reference held through info keeps the whole aggregate in existence, so the component is
  // still counted after memApi has been given up.
  EXPECT_EQ(*components, before + 1);
  // A lookup by name after that release shows that the inner object still works, and not merely
  // that it is still counted.
  uint16_t index = 0;
  EXPECT_TRUE(info->GetPrmIndex(&index, "to_pc_mute_streame"));
  EXPECT_EQ(index, 374);
  // This is the last reference to the aggregate, so it returns zero and takes the component count
  // down with it.
  EXPECT_EQ(info->Release(), 0u);
  EXPECT_EQ(*components, before);
}

// Gives an empty string for null, for a value that is not a CFString, and for text that does not
// fit 128 bytes with its terminator. A wrong plist entry thus shows up as a failed comparison and
// not as a crash.
std::string text(CFTypeRef value) {
  char buffer[128] = {};
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID() ||
      !CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer,
                          kCFStringEncodingUTF8)) {
    return "";
  }
  return buffer;
}

// The caller owns the returned string and has to release it.
CFStringRef cfText(const char* value) {
  return CFStringCreateWithCString(kCFAllocatorDefault, value, kCFStringEncodingUTF8);
}

// A host picks the plug-in by these keys; they must say what the code answers.
TEST_F(MemApiBundleTest, InfoPlist_DeviceTypeAndFactoryAgreeWithTheCode) {
  struct Case {
    const ModelPlugIn* bundle;
    IMemAPI* memApi;
    const char* identifier;
  };
  for (const Case& c : {Case{&qk10Bundle, qk10, "com.velmor.MemAPI_QK10"},
                        Case{&qk20Bundle, qk20, "com.velmor.MemAPI_QK20"}}) {
    SCOPED_TRACE(c.identifier);
    CFBundleRef bundle = c.bundle->bundle();
    EXPECT_EQ(text(CFBundleGetIdentifier(bundle)), c.identifier);

    LPVOID answer = nullptr;
    // The numbers come from the running code, so the plist is compared with what the plug-in
    // really answers and not with a second list of constants.
    ASSERT_EQ(c.memApi->QueryInterface(IModelInfo::kInterfaceID.cfBytes(), &answer), S_OK);
    uint16_t vendor = 0;
    uint16_t product = 0;
    static_cast<IModelInfo*>(answer)->GetProductID(&vendor, &product, 0);
    static_cast<IModelInfo*>(answer)->Release();
    // Values looked up in the info dictionary are borrowed from the bundle, so none of these
    // arrays and dictionaries is released here.
    auto ids = static_cast<CFArrayRef>(
        CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("TargetVenderProductID")));
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(CFArrayGetCount(ids), 1);
    // The plist entry is both numbers in decimal, joined by a comma: 0x2F5A and 0x0101 become
    // "12122,257", and 0x0102 gives "12122,258".
    EXPECT_EQ(text(CFArrayGetValueAtIndex(ids, 0)),
              std::to_string(vendor) + "," + std::to_string(product));

    // Two tables are followed in turn: CFPlugInTypes leads from the type's UUID to a list of
    // factory UUIDs, and CFPlugInFactories leads from a factory UUID to the name of the function
    // to call.
    auto types = static_cast<CFDictionaryRef>(
        CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFPlugInTypes")));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(CFDictionaryGetCount(types), 1);
    CFStringRef type = cfText("1F12DB7C-61F4-497B-9FB6-9ADCD452AF92");
    auto factories = static_cast<CFArrayRef>(CFDictionaryGetValue(types, type));
    CFRelease(type);
    ASSERT_NE(factories, nullptr);
    ASSERT_EQ(CFArrayGetCount(factories), 1);
    auto named = static_cast<CFDictionaryRef>(
        CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFPlugInFactories")));
    ASSERT_NE(named, nullptr);
    // The name found at the end must be one the bundle exports, as CFPlugIn looks the function up
    // by it; kExports holds the same name.
    EXPECT_EQ(text(CFDictionaryGetValue(named, CFArrayGetValueAtIndex(factories, 0))),
              "MyFactoryFunction");
  }
}

TEST_F(MemApiBundleTest, Memories_AreSeparateAndStartWithEachModelsDefaults) {
  // The models differ in this default, which shows that each engine was filled from its own table.
  EXPECT_EQ(value(qk10, SMD_UID_StreamingMicLink), 0);
  EXPECT_EQ(value(qk20, SMD_UID_StreamingMicLink), 1);

  ASSERT_EQ(qk20->SetPrm(SMD_UID_MonitorHpVolume, 0, 90, 0, 0, false), S_OK);
  EXPECT_EQ(value(qk20, SMD_UID_MonitorHpVolume), 90);
  // 55 is the value qk10 had all along. A memory shared between the bundles would show the 90 just
  // written through qk20.
  EXPECT_EQ(value(qk10, SMD_UID_MonitorHpVolume), 55);
}

// The bundle is loaded by hand because the fixture would already have called Create.
TEST(MemApiLifecycleTest, BeforeCreate_EngineOperationsFailOthersWork) {
  ModelPlugIn bundle("MemAPI_QK20");
  IMemAPI* memApi = bundle.newInstance();
  ASSERT_NE(memApi, nullptr);
  int32_t out = 7;
  EXPECT_EQ(memApi->GetPrm(SMD_UID_MonitorHpVolume, 0, &out, 0), E_FAIL);
  EXPECT_EQ(memApi->SetPrm(SMD_UID_MonitorHpVolume, 0, 1, 0, 0, true), E_FAIL);
  // S_FALSE is a success code too, so clean and dirty can be told apart only by comparing with
  // S_OK and S_FALSE, not with SUCCEEDED.
  EXPECT_EQ(memApi->IsDirty(), S_FALSE);
  EXPECT_EQ(memApi->setDirty(true), S_OK);
  EXPECT_EQ(memApi->IsDirty(), S_OK);
  RecordingObserver observer;
  // Registration needs no engine. The observer is kept across Create and hears of the first change
  // made after it.
  EXPECT_EQ(memApi->RegisterObserver(SMD_UID_MonitorHpVolume, 0, &observer), S_OK);

  ASSERT_EQ(memApi->Create(), S_OK);
  ASSERT_EQ(memApi->SetPrm(SMD_UID_MonitorHpVolume, 0, 90, 0, 0, false), S_OK);
  EXPECT_EQ(observer.updates().size(), 1u);
  // A second Create keeps the memory and the observers.
  EXPECT_EQ(memApi->Create(), S_OK);
  // A second Create that built the engine anew would bring back the default here instead of 90.
  EXPECT_EQ(memApi->GetPrm(SMD_UID_MonitorHpVolume, 0, &out, 0), S_OK);
  EXPECT_EQ(out, 90);
  EXPECT_EQ(memApi->IsDirty(), S_OK);
  memApi->Release();
}

}  // namespace
