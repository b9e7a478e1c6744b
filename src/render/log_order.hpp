#pragma once
// The order in which a report shows its logs (--sort): as the run found them, by name, or by
// the first day of their calls, so that a year of monthly logs read from an archive (APR, AUG,
// FEB, ...) reads January to December.

#include <vector>

#include "render/report.hpp"

namespace lwt {

enum class LogOrder {
  given,   // the command line's order, and inside a folder or an archive the order found there
  name,    // by the name shown, in byte order
  period,  // by the earliest logon date of the calls; logs without one and failed logs last,
           // ties by name
};

// The logs put in that order; logs equal in it keep the order they had.
void order_logs(std::vector<LogReport>& logs, LogOrder order);

}  // namespace lwt
