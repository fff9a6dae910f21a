#pragma once
// Functions on a value whose number is a set of bits.

#include "IValue.h"

// Sets (add) or clears the mask's bits with setValue2; false for a null value.
bool addRemoveBitState(Velmor::IValue* value, bool add, int mask, bool notify);
bool testBitState(Velmor::IValue* value, int mask);
// Set bits among all 32; 0 for a null value.
int countBitState(Velmor::IValue* value);
// The lowest clear bit among bits 0 to 15, as a mask; false when all are set.
bool getBrankBit(Velmor::IValue* value, unsigned short& bit);
