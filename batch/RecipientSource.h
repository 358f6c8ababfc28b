#pragma once

#include "base/FileDescriptor.h"
#include "batch/ListReader.h"
#include "batch/RecipientList.h"

#include <QObject>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

namespace telvoro {

// The numbers of one send as they are asked for: those of --phone, then those of the
// --phones list (ListReader: a number a line, or a list of columns), read from its file or standard
// input only as far as they are needed. A regular file is read as asked; a pipe or a terminal only
// once it has bytes (a notifier watches it), so that a list that comes slowly never holds up the
// attempts under way on the event loop.
class RecipientSource final : public QObject {
    Q_OBJECT

public:
    // `list`: the path of the list, "-" for standard input; nullopt for none. Raises
    // std::runtime_error("Can't read LIST: REASON") when it cannot be opened.
    RecipientSource(std::vector<std::string> phones, const std::optional<std::string>& list,
                    QObject* parent = nullptr);
    ~RecipientSource() override;
    RecipientSource(const RecipientSource&) = delete;
    RecipientSource& operator=(const RecipientSource&) = delete;

    // The next recipient; nullopt when none is at hand: the numbers have ended (ended()), or
    // the list's next bytes have not come yet and `readable` follows once they have.
    [[nodiscard]] std::optional<Recipient> next();
    // The next recipient, waiting for a pipe's or a terminal's bytes as long as they take;
    // nullopt once the numbers have ended. For a reading that runs no event loop (a plan).
    [[nodiscard]] std::optional<Recipient> nextWaiting();
    [[nodiscard]] bool ended() const noexcept;
    // Why the list ended before its end: "Can't read LIST: REASON"; empty when it did not.
    [[nodiscard]] const std::string& error() const noexcept { return m_error; }

    // How many recipients there are in all (the numbers, and a list's lines but blank ones
    // and comments) that next() has not given yet, when that can be known without waiting: a
    // list that is a regular file is read through once for it, without keeping its lines.
    // nullopt for a pipe or a terminal.
    [[nodiscard]] std::optional<std::size_t> count() const;

    // The header of a list of columns, read first when it has not been (waiting for a pipe's
    // first line); null for a list a number a line, and without a list.
    [[nodiscard]] std::shared_ptr<const ListHeader> header();

    // From now on next() never waits: a pipe or a terminal gives what it holds at once, and
    // then ends.
    void stopWaiting();

signals:
    void readable();

private:
    // Reads once what the list holds, at most one buffer; false at its end or an error.
    bool readOnce();
    void endList();
    void becameReadable();
    // Puts what a read completed after what is ready.
    void takeRead();
    [[nodiscard]] bool noneReady() const noexcept { return m_readyAt == m_ready.size(); }

    std::deque<std::string> m_phones;
    // what the list gave and next() did not yet, from m_readyAt on: a vector that a read
    // fills at once and next() walks, since most reads come when nothing is left of the last
    std::vector<Recipient> m_ready;
    std::size_t m_readyAt = 0;
    std::vector<Recipient> m_read; // what one read completed
    ListReader m_reader;
    std::size_t m_listGiven = 0; // recipients of the list that next() gave
    std::string m_name;          // of the list, for its messages
    int m_descriptor = -1;       // the list's: standard input's, or m_opened's
    FileDescriptor m_opened;     // the file it names; none for standard input
    bool m_regular = false;
    off_t m_start = 0; // where a regular file's list starts
    bool m_waits = true;
    bool m_listEnded = true;
    QSocketNotifier* m_notifier = nullptr;
    std::string m_error;
};

} // namespace telvoro
