/*
 * Groups USB product ids by view and tells which switch items a product carries. The per-view
 * tables and the single ids are the base; the full list and ModelCarriesItem are built from them,
 * so an id changed in the configuration reaches both. The delegate picks its controller classes by
 * the same tables.
 */
#pragma once
// Which audio interface model the control panel shows with which view, by
// USB product id, and which switch items each model carries. The ids are
// the build's configuration (cmake/DeviceIds.cmake).

#include <VelmorDeviceIds.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "ERequest.h"

inline constexpr std::array<uint16_t, 4> TK7ZViewModelID = {
    velmor_ids::kTK7ZViewProductIds[0], velmor_ids::kTK7ZViewProductIds[1],
    velmor_ids::kTK7ZViewProductIds[2], velmor_ids::kTK7ZViewProductIds[3]};
// The order matters: the entry at index 5 is also DJ7AudioHiddenModelID. It still counts as a DJ7
// audio model in IsModelIn.
inline constexpr std::array<uint16_t, 6> DJ7AudioViewModelID = {
    velmor_ids::kDJ7AudioViewProductIds[0], velmor_ids::kDJ7AudioViewProductIds[1],
    velmor_ids::kDJ7AudioViewProductIds[2], velmor_ids::kDJ7AudioViewProductIds[3],
    velmor_ids::kDJ7AudioViewProductIds[4], velmor_ids::kDJ7AudioViewProductIds[5]};
inline constexpr uint16_t TK3ModelID = velmor_ids::kTK3ProductId;
inline constexpr uint16_t TK5YModelID = velmor_ids::kTK5YProductId;
inline constexpr uint16_t TK9XModelID = velmor_ids::kTK9XProductId;
// The DJ7 audio model shown without a tab and not asked at start-up.
inline constexpr uint16_t DJ7AudioHiddenModelID = DJ7AudioViewModelID[5];

// Takes in both tables and the three single ids, 4 + 6 + 3 = 13 entries. TK9XModelID stands
// between the DJ7 audio entries 2 and 3, so the list is not simply the tables in a row; a model
// added to a table has to be added here as well.
inline constexpr std::array<uint16_t, 13> DeviceViewModelID = {TK7ZViewModelID[0],
                                                               TK7ZViewModelID[1],
                                                               TK7ZViewModelID[2],
                                                               TK7ZViewModelID[3],
                                                               TK3ModelID,
                                                               TK5YModelID,
                                                               DJ7AudioViewModelID[0],
                                                               DJ7AudioViewModelID[1],
                                                               DJ7AudioViewModelID[2],
                                                               TK9XModelID,
                                                               DJ7AudioViewModelID[3],
                                                               DJ7AudioViewModelID[4],
                                                               DJ7AudioViewModelID[5]};

template <size_t N>
constexpr bool IsModelIn(const std::array<uint16_t, N>& table, uint16_t productId) {
  return std::find(table.begin(), table.end(), productId) != table.end();
}

// Whether a device of the product carries the item.
constexpr bool ModelCarriesItem(uint16_t productId, ERequest item) {
  switch (item) {
    case ePMState:
      return IsModelIn(TK7ZViewModelID, productId);
    case eALState:
      // Both models carry the state item, but only TK5YModelID has the mode item below.
      return productId == TK5YModelID || productId == TK3ModelID;
    case eALMode:
      return productId == TK5YModelID;
    case eSSMode:
      return IsModelIn(DJ7AudioViewModelID, productId);
    case eSRMode:
    case eCSMode:
      return productId == TK9XModelID;
  }
  // Reached for a value outside the six items, which an enum based on int can hold; no model
  // carries it.
  return false;
}
