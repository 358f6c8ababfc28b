#pragma once

#include "catalogue/CatalogueRecords.h"
#include "dispatch/MessageValues.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace telvoro {

// Which form of the number found its operator.
enum class MatchedForm : std::uint8_t {
    none,     // no prefix matched any form
    typed,    // the number as typed
    national, // its national digits ("89011234567")
    e164,     // its E.164 form ("+79011234567")
};

// "typed", "national", "e164"; empty for none.
[[nodiscard]] std::string_view matchedFormName(MatchedForm form) noexcept;

// What found the operator: the form, and that form of the number (Windows-1251; the national
// and E.164 forms are ASCII digits) as the operator that detection named read it.
struct DetectionMatch {
    MatchedForm form = MatchedForm::none;
    std::string number; // empty for none

    friend bool operator==(const DetectionMatch&, const DetectionMatch&) = default;
};

// Where each operator's numbers are read when the number as typed matches nothing: `region`
// (two letters, as --region gives it) when it is not empty; else the region of the first of
// the operator's gates in use, as `gateways` holds them (the first record of the name), that
// names one; else none, when only a number written with "+" can be read.
struct DetectionRegions {
    const GatewayTable* gateways = nullptr;
    std::string_view region;
};

// PhoneNumChange's work, run on every change of the phone number. Rebuilds
// values.operatorName, values.gateList and values.gateText from values.phoneNumber alone,
// and touches no other value.
//
// A prefix matches where it occurs as consecutive bytes anywhere in the number, byte for
// byte; an empty prefix, or an empty number, matches nothing. Every prefix of every operator
// in use is tried, in table order:
// - operatorName is the name of the last operator with a matching prefix, or empty;
// - gateList holds all gate names of an operator once for every matching prefix of it
//   (table order, then prefix order, then gate order), duplicates kept, empty when nothing
//   matches; an operator without gate names still sets operatorName;
// - gateText is the list's first name, or empty.
// The rule runs over the number as typed (no blanks or signs removed); only when no prefix
// of any operator matches it, it runs again over each operator's reading of the number in
// its region (readNumber, `regions`): its national digits, and, when no prefix matches
// those either, its E.164 form, so that every number that found its operator before finds
// the same one, and "+7 (901) 123-45-67" finds the operator of "8901". An operator whose
// region cannot read the number is not tried again. Returns the form that matched, with the
// number as the last matching operator read it. Raises nothing but std::bad_alloc.
DetectionMatch detectOperator(const OperatorTable& operators, MessageValues& values,
                              const DetectionRegions& regions = {});

} // namespace telvoro
