// The module's C entry points and the host's table slots when memory runs
// out: an answer of failure, never an exception into the host.

#include <PlatformTesting/FailingAllocation.h>
#include <gtest/gtest.h>

#include "factory/CPluginFactory.h"
#include "info/ITessivarInfo.h"

extern "C" Quenhardt::IPluginFactory* GetPluginFactory();

namespace {

using namespace Quenhardt;

constexpr FUID kInfoClass{0xBE93902A, 0xB16340F5, 0x924D1740, 0x47D67155};

TEST(AllocationFailure, GetPluginFactoryAnswersNull) {
  IPluginFactory* factory = nullptr;
  EXPECT_NO_THROW({
    failing_allocation::Scope failing;
    factory = GetPluginFactory();
  });
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(CPluginFactory::current(), nullptr);
}

TEST(AllocationFailure, CreateInstanceAnswersNoInterface) {
  IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  void* object = &factory;
  Result result = Results::kSuccess;
  EXPECT_NO_THROW({
    failing_allocation::Scope failing;
    result =
        factory->createInstance(kInfoClass.data(), Tessivar::ITessivarInfo::iid.data(), &object);
  });
  EXPECT_EQ(result, Results::kNoInterface);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->release(), 0u);
}

}  // namespace
