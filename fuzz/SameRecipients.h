#pragma once

#include "batch/RecipientList.h"

#include <vector>

// Whether two readings of a list gave the same recipients: their numbers, names, lines,
// problems and cells, as a fuzz target of a list compares a reading in pieces with a reading
// whole.
namespace telvoro::fuzzing {

inline bool sameRecipients(const std::vector<Recipient>& a, const std::vector<Recipient>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].number != b[i].number || a[i].name != b[i].name || a[i].line != b[i].line ||
            a[i].problem != b[i].problem || a[i].cells != b[i].cells) {
            return false;
        }
    }
    return true;
}

} // namespace telvoro::fuzzing
