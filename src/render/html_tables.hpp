#pragma once
// Tables. The rows leave out the end tags HTML lets them leave out (of a cell and of a row):
// the tables of a thousand logs are most of their page.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lwt::html {

// A wide table scrolls by itself on a narrow screen, rather than the page.
void table_head(std::string& out, std::string_view figure, std::string_view caption,
                std::initializer_list<std::string_view> columns, bool wide = false);
void table_end(std::string& out, bool wide = false);
// A row of figures by a day, an hour, a speed: the column's heading names the first cell.
void plain_row_head(std::string& out, std::string_view first_cell_html);
void keyed_row_head(std::string& out, std::string_view key, std::string_view head_html);
void count_cell(std::string& out, std::int64_t value);
void time_cell(std::string& out, std::int64_t tenths);
void keyed_count_row(std::string& out, std::string_view key, std::string_view head_html,
                     std::int64_t value);
void figures_details(std::string& out);
void card_head(std::string& out, std::string_view heading);

}  // namespace lwt::html
