// An outer object with two inner objects, built and torn down as the model
// plug-in's object is.

#include <TCOMPtr.h>
#include <TComObject.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names in the order their Destroy ran. It outlives each test, so a test that reads it clears it
// first.
std::vector<std::string> gDestroyed;

class IOuter : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = V_GUID::fromString("11111111-2222-4333-8444-555555555555");
};
class IFirst : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = V_GUID::fromString("AAAAAAAA-0000-4000-8000-000000000001");
};
class ISecond : public IUnknown {
 public:
  static constexpr V_GUID kInterfaceID = V_GUID::fromString("AAAAAAAA-0000-4000-8000-000000000002");
};
// An identifier that neither the outer nor the inner objects answer to.
constexpr V_GUID kUnanswered = V_GUID::fromString("AAAAAAAA-0000-4000-8000-0000000000FF");

template <class Interface>
class Inner final : public TComObject<Inner<Interface>, Interface> {
 public:
  // Passing the outer object to the base makes queries and references on this object go to the
  // aggregate.
  Inner(IUnknown* outer, const char* name)
      : TComObject<Inner<Interface>, Interface>(outer), name_(name) {}
  // Hides the base version so that the name is recorded while the object still exists.
  void Destroy() {
    gDestroyed.push_back(name_);
    delete this;
  }
  int32_t count() const { return this->cRef_; }

 private:
  const char* name_;
};

class Outer final : public TComObject<Outer, IOuter> {
 public:
  Outer() {
    // The inner object starts with its own count at 1. Assigning it to first_ calls AddRef, which
    // delegates and takes the outer count from 1 to 2; the Release then delegates too and brings
    // it back to 1. The inner count stays 1 and stands for the reference first_ holds.
    auto* first = new Inner<IFirst>(this, "first");
    first_ = first;
    first->Release();
    auto* second = new Inner<ISecond>(this, "second");
    second_ = second;
    second->Release();
  }

  // Reached after the outer's own identifiers fail to match. The inner objects are asked through
  // their non-delegating query, since their plain QueryInterface would come straight back here
  // without end.
  HRESULT AggrQueryInterface(CFUUIDRef uuid, LPVOID* ppv) {
    return QueryInnerObjects(uuid, ppv, first_.get(), second_.get());
  }

  // Runs with the outer count at 0, so each inner Release counts down its own 1 to 0 and destroys
  // that object. The pointers are cleared before the delete because an inner Release still reads
  // the outer's count.
  void Destroy() {
    gDestroyed.push_back("outer");
    second_ = nullptr;
    first_ = nullptr;
    delete this;
  }

  int32_t count() const { return cRef_; }
  Inner<IFirst>* first() const { return first_.get(); }
  Inner<ISecond>* second() const { return second_.get(); }

 private:
  TCOMPtr<Inner<IFirst>> first_;
  TCOMPtr<Inner<ISecond>> second_;
};

template <class Interface>
Interface* query(IUnknown* object, const V_GUID& iid, HRESULT* result = nullptr) {
  // Starts as a non-null marker, so a null answer proves that the failed query wrote it.
  LPVOID answer = reinterpret_cast<LPVOID>(1);
  HRESULT r = object->QueryInterface(iid.cfBytes(), &answer);
  if (result) *result = r;
  return static_cast<Interface*>(answer);
}

TEST(COMAggregation_Build, InnerObjectsKeepOneCountAndTheOuterIsUnchanged) {
  auto* outer = new Outer;
  EXPECT_EQ(outer->count(), 1);
  EXPECT_EQ(outer->first()->count(), 1);
  EXPECT_EQ(outer->second()->count(), 1);
  EXPECT_EQ(outer->Release(), 0u);
}

TEST(COMAggregation_Query, AnswersForInnerObjectsAndDelegatesIUnknown) {
  auto* outer = new Outer;
  struct Case {
    IUnknown* asked;
    V_GUID iid;
    IUnknown* expected;
  };
  // Whichever object is asked, the same identifier must lead to the same pointer.
  const Case cases[] = {
      {outer, IID_IUnknown, outer},
      {outer, IOuter::kInterfaceID, outer},
      {outer, IFirst::kInterfaceID, outer->first()},
      {outer, ISecond::kInterfaceID, outer->second()},
      {outer->first(), IID_IUnknown, outer},  // delegated to the outer object
      {outer->first(), ISecond::kInterfaceID, outer->second()},
      {outer->second(), IOuter::kInterfaceID, outer},
  };
  for (const Case& c : cases) {
    HRESULT result;
    IUnknown* answer = query<IUnknown>(c.asked, c.iid, &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(answer, c.expected);
    // One reference from creation and one from the query, even when the answer is an inner
    // interface.
    EXPECT_EQ(outer->count(), 2) << "a query takes a reference on the aggregate";
    answer->Release();
  }

  HRESULT result;
  EXPECT_EQ(query<IUnknown>(outer->first(), kUnanswered, &result), nullptr);
  EXPECT_EQ(result, E_NOINTERFACE);
  EXPECT_EQ(outer->QueryInterface(IID_IUnknown.cfBytes(), nullptr), E_POINTER);
  // Failed queries must leave no reference behind.
  EXPECT_EQ(outer->count(), 1);
  outer->Release();
}

TEST(COMAggregation_Release, LastReferenceOnAnInnerInterfaceDestroysTheAggregate) {
  gDestroyed.clear();
  auto* outer = new Outer;
  IFirst* first = query<IFirst>(outer, IFirst::kInterfaceID);
  // Creation gives 1, the query 2 and this AddRef 3, all on the outer count.
  EXPECT_EQ(first->AddRef(), 3u);
  EXPECT_EQ(outer->Release(), 2u);
  EXPECT_EQ(first->Release(), 1u);
  EXPECT_TRUE(gDestroyed.empty());
  // The inner interface drops the last reference: the call delegates, the outer count reaches 0,
  // and the outer's Destroy lets go of second before first.
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(gDestroyed, (std::vector<std::string>{"outer", "second", "first"}));
}

}  // namespace
