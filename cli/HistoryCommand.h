#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>
#include <string>

namespace telvoro::cli {

// `history`: the records of the file at `path` that `history` asks for, newest last. As a
// table, one line a record: the time in local time ("2026-12-20 14:31"), the number (and "
// (NAME)" when it had one), the gate, the outcome in the window's words (sent, rejected, not
// confirmed, not delivered, started) followed by its latest report, " · delivered 14:32
// (DELIVRD)" (the report's word, its local time and the gate's state), and the status line
// for a delivery or the error for anything else, then ", id ID" where the gate gave one; the
// number, gate and outcome columns as wide as their widest, two spaces between them, every
// text as escapedBytes() writes it. With --json the record's own lines as they stand, the
// reports' among them. Each attempt is one line: a started note of a run stands as the
// outcome "started" where its outcome does not follow, and is left out where it does.
// Without --last the record is read as a stream, twice, in the memory of a line and of the
// attempts that a report can find. Each line that holds no record is named on `err`: "PATH:
// line N is no record, skipped"; a line of another kind (a run's first line, a report) is
// skipped without a word. With --run RUN, each number of run RUN ("last": the one that
// started last) once, with its last line, in the order the run first named them; with
// --runs, a line for each run: "ID  START  N numbers  N sent  N failed". Raises what
// readSentLog() and readRunJournal() raise; a missing file has nothing to print.
void printHistory(const History& history, const std::string& path, std::ostream& out,
                  std::ostream& err);

} // namespace telvoro::cli
