#pragma once
// One log's section of the HTML page (the period, the report's figures, the figures of the
// calls as charts and tables, the notes) and its row of the overview.

#include <string>
#include <string_view>

#include "render/call_tables.hpp"
#include "render/report.hpp"

namespace lwt::html {

void write_log_section(std::string& out, const LogReport& report, std::string_view name_html,
                       std::string_view id, const call_tables::Settings& options);
// The overview's row of a log: a link to its section and its main figures.
void write_overview_row(std::string& out, const LogReport& report, std::string_view name_html,
                        std::string_view id);

}  // namespace lwt::html
