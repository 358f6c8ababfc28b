#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The stop list: the numbers that asked not to be texted, one a line of a file that the user
// keeps (or `telvoro-cli stop`), compared by numberKey(). Blanks around a number, blank lines
// and lines whose first character is "#" are skipped, and a first line's UTF-8 byte-order
// mark, as the lists of numbers are read.
namespace telvoro {

// Where the stop list is: "$XDG_CONFIG_HOME/telvoro/stoplist", or
// "$HOME/.config/telvoro/stoplist" when XDG_CONFIG_HOME is unset, empty or relative, as the
// XDG Base Directory rules ask; nullopt when neither gives an absolute path. `environment`
// gives a variable's value, nullopt when it is not set.
[[nodiscard]] std::optional<std::string>
stopListPath(const std::function<std::optional<std::string>(const char*)>& environment);

class StopList {
public:
    // An empty list, which holds no number.
    StopList() = default;

    // The list in the file at `path`; a missing file is an empty list. Raises
    // std::runtime_error("Can't read PATH: REASON") for a file that is there but cannot be
    // read, since a send that went on without it would text those who asked it not to.
    [[nodiscard]] static StopList read(const std::string& path);

    // Whether a number of the list has the key of `number` (numberKey()), both read in
    // `region` (empty: none).
    [[nodiscard]] bool contains(std::string_view number, std::string_view region = {}) const;
    [[nodiscard]] std::size_t size() const noexcept { return m_numbers.size(); }

private:
    std::vector<std::string> m_numbers; // as written
    // the numbers' keys in each region asked for so far, made at its first question
    mutable std::map<std::string, std::unordered_set<std::string>, std::less<>> m_keys;
};

// The numbers of the file at `path` as written, in file order; none for a missing file.
// Raises what StopList::read() raises.
[[nodiscard]] std::vector<std::string> stopListNumbers(const std::string& path);

// Appends `number` to the file at `path` as a line of its own, unless a number of it has the
// same key; whether it was added. The file is created with mode 0600, and its missing
// directories with mode 0700. Raises std::runtime_error("Can't write PATH: REASON"), and
// what StopList::read() raises.
bool addToStopList(const std::string& path, std::string_view number);

// Takes every line whose number has the key of `number` out of the file at `path`, the other
// lines (comments among them) kept as they are; how many were taken. The file is replaced at
// once (a new file renamed over it), so that a reader never meets it half written. Raises
// std::runtime_error("Can't write PATH: REASON"), and what StopList::read() raises.
std::size_t removeFromStopList(const std::string& path, std::string_view number);

} // namespace telvoro
