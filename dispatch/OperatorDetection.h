#pragma once

#include "catalogue/CatalogueRecords.h"
#include "dispatch/WindowValues.h"

namespace telvoro {

// PhoneNumChange's work. Rebuilds values.operatorName, values.gateList and values.gateText
// from values.phoneNumber alone. A prefix matches where it occurs anywhere in the number,
// byte for byte; an empty prefix, or an empty number, matches nothing. Every prefix of every
// operator is tried: the operator name is that of the last operator with a matching prefix,
// the list holds all gate names of the operator once for every matching prefix (table
// order, then prefix order, then gate order), and the gate text is the list's first name,
// or empty.
void detectOperator(const OperatorTable& operators, WindowValues& values);

} // namespace telvoro
