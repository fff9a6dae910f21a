/*
 * Wraps a model's information and passes questions on to it, except that hidden keys are not found
 * and one moved key gets an index of its own. Callers go from key to index and from index to data,
 * so that private index links the two steps for the moved key.
 */
#pragma once
// A model's IModelInfo with some keys hidden and one parameter key moved to an
// id the model does not have, as a model of another generation would answer.

#include <ModelLib/IModelInfo.h>

#include <set>
#include <string>

class FilteredModelInfo : public IModelInfo {
 public:
  // The inner object is borrowed without taking a reference, so it has to outlive this one.
  FilteredModelInfo(IModelInfo* inner, std::set<std::string> hidden, std::string movedKey,
                    uint16_t movedId)
      : inner_(inner),
        hidden_(std::move(hidden)),
        movedKey_(std::move(movedKey)),
        movedId_(movedId) {}

  HRESULT QueryInterface(REFIID iid, LPVOID* ppv) override {
    return inner_->QueryInterface(iid, ppv);
  }
  // The counts are constant: the object lives as long as its C++ scope, and Release never destroys
  // it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  bool GetProductID(uint16_t* vendor, uint16_t* product, int index) override {
    return inner_->GetProductID(vendor, product, index);
  }
  uint16_t CountProductID() override { return inner_->CountProductID(); }
  bool GetPrmIndex(uint16_t* index, const char* key) override {
    // Tested before the hidden keys, so a key that is both moved and hidden is still found.
    if (key && movedKey_ == key) {
      *index = kMovedIndex;
      return true;
    }
    return visible(key) && inner_->GetPrmIndex(index, key);
  }
  bool GetPrmData(uint16_t* id, uint16_t* count, uint16_t index) override {
    // The moved parameter reports two channels, whatever the inner model says of that key.
    if (index != kMovedIndex) return inner_->GetPrmData(id, count, index);
    *id = movedId_;
    *count = 2;
    return true;
  }
  // Counts come unchanged from the inner model, so they still include hidden keys.
  uint16_t CountPrmData() override { return inner_->CountPrmData(); }
  bool GetMeterIndex(uint16_t* index, const char* key) override {
    return visible(key) && inner_->GetMeterIndex(index, key);
  }
  bool GetMeterData(uint16_t* start, uint16_t* count, uint16_t index) override {
    return inner_->GetMeterData(start, count, index);
  }
  uint16_t CountMeterData() override { return inner_->CountMeterData(); }
  bool GetNumSpecIndex(uint16_t* index, const char* key) override {
    return visible(key) && inner_->GetNumSpecIndex(index, key);
  }
  bool GetNumSpecData(const uint16_t** values, uint16_t* count, uint16_t index) override {
    return inner_->GetNumSpecData(values, count, index);
  }
  uint16_t CountNumSpecData() override { return inner_->CountNumSpecData(); }
  bool GetStrSpecIndex(uint16_t* index, const char* key) override {
    return visible(key) && inner_->GetStrSpecIndex(index, key);
  }
  bool GetStrSpecData(const char* const** strings, uint16_t* count, uint16_t index) override {
    return inner_->GetStrSpecData(strings, count, index);
  }
  uint16_t CountStrSpecData() override { return inner_->CountStrSpecData(); }

 private:
  // Must lie outside the inner model's parameter indices, or a real parameter would be answered
  // with the moved id.
  static constexpr uint16_t kMovedIndex = 9999;
  // Null counts as hidden, which also keeps it from being turned into a std::string for the
  // search.
  bool visible(const char* key) const { return key && !hidden_.contains(key); }

  IModelInfo* inner_;
  std::set<std::string> hidden_;
  std::string movedKey_;
  uint16_t movedId_;
};
