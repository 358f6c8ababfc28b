#pragma once

#include <string>
#include <vector>

namespace telvoro {

// What the logic reads and writes of the main window, as a plain record that the window
// mirrors both ways. Every text is Windows-1251 bytes.
struct MessageValues {
    // SMSText: the whole text as shown, lines separated by CR LF, no line break after the last.
    std::string messageText;
    // PhoneNum, as typed: nothing is removed from it.
    std::string phoneNumber;
    // Operator: written by operator detection only, read by nobody.
    std::string operatorName;
    // The list of Gate, in the order added, duplicates kept; rebuilt by operator detection.
    std::vector<std::string> gateList;
    // The text of Gate: set by operator detection or the user; names the gate to send through.
    std::string gateText;
    bool russian = false;    // isRus ticked
    bool flash = false;      // isFlash ticked
    bool sendEnabled = true; // SendButton takes clicks
};

} // namespace telvoro
