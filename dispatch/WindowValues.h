#pragma once

#include <string>
#include <vector>

namespace telvoro {

// What the logic reads and writes of the main window; the window mirrors it both ways.
// Every text is Windows-1251 bytes.
struct WindowValues {
    std::string messageText; // SMSText: the whole text, lines separated by CR LF, none after
    std::string phoneNumber; // PhoneNum
    std::string operatorName; // Operator: written by operator detection only
    std::vector<std::string> gateList; // the list of Gate, in the order added
    std::string gateText;               // the text of Gate
    bool russian = false;               // isRus
    bool flash = false;                 // isFlash
    bool sendEnabled = true;            // SendButton
};

} // namespace telvoro
