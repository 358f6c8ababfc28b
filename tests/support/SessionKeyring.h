#pragma once

#include "TempDirectory.h"

#include <QProcess>
#include <string>

namespace telvoro::testing {

// A session bus of its own with a Secret Service keyring on it (GNOME Keyring), made for one
// test: dbus-run-session runs session-keyring.sh with HOME and XDG_DATA_HOME in a fresh
// temporary directory, so that no keyring of the machine's user is touched or needed. Ended
// with the object, the bus and the keyring with it.
class SessionKeyring {
public:
    // Waits, at most 20 s, until the keyring is on the bus. Raises std::runtime_error with
    // what the script wrote when it fails or names no bus by then.
    SessionKeyring();
    ~SessionKeyring();
    SessionKeyring(const SessionKeyring&) = delete;
    SessionKeyring& operator=(const SessionKeyring&) = delete;

    // The bus, for DBUS_SESSION_BUS_ADDRESS.
    [[nodiscard]] const std::string& address() const noexcept { return m_address; }

private:
    TempDirectory m_home;
    QProcess m_process;
    std::string m_address;
};

} // namespace telvoro::testing
