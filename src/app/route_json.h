// Routes for programs: one query (departure and arrival texts, day, hour)
// answered as one line of JSON, for `ruvex route --json` and `--batch`.
#pragma once
#include <string>

#include "platform/wide_text.h"

namespace ruvex {

struct RouteQuery {
  WideText from, to;  // station texts as typed in the two fields
  int day = 0;        // 0 = Monday .. 6 = Sunday, 7 = ***
  int hour = 0;       // 0 .. 23
};

// Appends `text` as a JSON string: quotes, backslashes and control
// characters escaped, U+2028 and U+2029 escaped, other characters in UTF-8
// (pairs of surrogates as one code point); a lone surrogate is kept as its
// \u escape.
void AppendJsonString(std::string& out, WideView text);

// {"error":"..."}: the message with device line ends as "\n".
std::string RouteErrorJson(WideView message);

// Runs the query on the loaded network as the route dialog would and
// returns its JSON object (no line end): the query, the two itineraries
// ("fastest" and "fewest_changes", null when not found) and the rows of the
// route text; or, when the query fails, RouteErrorJson of the message the
// user would see. `ok` tells which.
std::string AnswerRouteQuery(const RouteQuery& query, bool& ok);

// 0 to 7, Mon to Sun (any case) or ***.
bool ParseRouteDay(const std::string& text, int& day);
// A whole number from 0 to 23.
bool ParseRouteHour(const std::string& text, int& hour);

// A batch line: FROM, a tab, TO, optionally a tab and DAY, and a tab and
// HOUR; missing ones keep the values `query` holds. False with `problem`
// for a line that does not read.
bool ParseBatchLine(const std::string& line, RouteQuery& query, std::string& problem);

}  // namespace ruvex
