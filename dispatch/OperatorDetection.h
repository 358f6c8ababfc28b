#pragma once

#include "catalogue/CatalogueRecords.h"
#include "dispatch/MessageValues.h"

namespace telvoro {

// PhoneNumChange's work, run on every change of the phone number. Rebuilds
// values.operatorName, values.gateList and values.gateText from values.phoneNumber alone,
// used as it is (no blanks or signs removed), and touches no other value.
//
// A prefix matches where it occurs as consecutive bytes anywhere in the number, byte for
// byte; an empty prefix, or an empty number, matches nothing. Every prefix of every operator
// in use is tried, in table order:
// - operatorName is the name of the last operator with a matching prefix, or empty;
// - gateList holds all gate names of an operator once for every matching prefix of it
//   (table order, then prefix order, then gate order), duplicates kept, empty when nothing
//   matches; an operator without gate names still sets operatorName;
// - gateText is the list's first name, or empty.
// Raises nothing but std::bad_alloc.
void detectOperator(const OperatorTable& operators, MessageValues& values);

} // namespace telvoro
